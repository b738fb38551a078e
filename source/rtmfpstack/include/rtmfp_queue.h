#pragma once
// The queues that carry task records between the stages of the stack core, and the pools the records come
// from and go back to, so that a warm pipeline allocates no records. Single-threaded: only the thread that
// steps the core touches them.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace rtmfplib::handler_t {

// The failure of one task inside a stage: the stage loop catches it, hands the record to the stage's
// exception port or logs it, and goes on with the next record. Each kind of failure is a subclass.
class handler_failure : public std::exception {};

}  // namespace rtmfplib::handler_t

namespace rtmfplib::queue {

// A second push into a one-task queue whose slot is still full.
class queue_overflow : public std::exception {
  public:
    const char* what() const noexcept override { return "The queue is overflow"; }
};

}  // namespace rtmfplib::queue

namespace rtmfplib::impl {

// Puts a record back into its empty state: its own `reset` when it has one, else a fresh value.
template <typename T>
void reset_record(T& r) {
    if constexpr (requires { r.reset(); })
        r.reset();
    else
        r = T{};
}

namespace queue_st {

// Record pointers in arrival order. Taking advances a cursor instead of shifting the array; the array is
// cleared when drained and compacted once it holds more than `Compact` pointers.
template <typename T, size_t Compact = 10240>
class cache_queue_singlethread_t {
  public:
    bool empty() const { return cursor_ == items_.size(); }
    size_t size() const { return items_.size() - cursor_; }
    void append(T* p) {
        items_.push_back(p);
        if (items_.size() > Compact) {
            items_.erase(items_.begin(), items_.begin() + cursor_);
            cursor_ = 0;
        }
    }
    T* take() {
        if (empty())
            return nullptr;
        T* p = items_[cursor_++];
        if (cursor_ == items_.size()) {
            items_.clear();
            cursor_ = 0;
        }
        return p;
    }
    // Entries the array holds, taken ones included (what compaction acts on).
    size_t stored() const { return items_.size(); }

  private:
    std::vector<T*> items_;
    uint32_t cursor_ = 0;
};

// Keeps every record it ever made: `request` hands out the oldest free one or makes a new one,
// `recycle` resets a record and keeps it for the next request.
template <typename T, size_t Compact = 10240>
class cache_queue_alloc_singlethread_t {
  public:
    cache_queue_alloc_singlethread_t() = default;
    cache_queue_alloc_singlethread_t(const cache_queue_alloc_singlethread_t&) = delete;
    cache_queue_alloc_singlethread_t& operator=(const cache_queue_alloc_singlethread_t&) = delete;
    ~cache_queue_alloc_singlethread_t() {
        while (T* p = free_.take())
            delete p;
    }
    T* request() {
        T* p = free_.take();
        return p ? p : new T();
    }
    void recycle(T* p) {
        reset_record(*p);
        free_.append(p);
    }
    size_t free_count() const { return free_.size(); }

  private:
    cache_queue_singlethread_t<T, Compact> free_;
};

// The pool a queue's records come from: its own, or one shared with other queues of the same record
// type so that a record goes back to one pool whichever queue releases it.
template <typename T>
class pool_ref_t {
  public:
    using pool_type = cache_queue_alloc_singlethread_t<T>;
    pool_ref_t(const pool_ref_t&) = delete;
    pool_ref_t& operator=(const pool_ref_t&) = delete;

    T* request() { return pool_->request(); }
    void recycle(T* p) { pool_->recycle(p); }
    pool_type& pool() { return *pool_; }

  protected:
    pool_ref_t() : pool_(&own_) {}
    explicit pool_ref_t(pool_type& shared) : pool_(&shared) {}
    ~pool_ref_t() = default;

  private:
    pool_type own_;
    pool_type* pool_;
};

// A slot for one record; a second push while it is full overflows.
template <typename T>
class one_slot_t {
  public:
    void push(T* p) {
        if (slot_)
            throw queue::queue_overflow();
        slot_ = p;
    }
    T* take() {
        T* p = slot_;
        slot_ = nullptr;
        return p;
    }
    bool empty() const { return slot_ == nullptr; }

  private:
    T* slot_ = nullptr;
};

}  // namespace queue_st

// A FIFO of records with the pool they come from. It never refuses a record; what bounds it is the
// stage that feeds it.
template <typename T>
class cache_queue : public queue_st::pool_ref_t<T> {
  public:
    using pool_type = typename queue_st::pool_ref_t<T>::pool_type;
    cache_queue() = default;
    explicit cache_queue(pool_type& shared) : queue_st::pool_ref_t<T>(shared) {}
    // Records still waiting go back to the pool.
    ~cache_queue() { clear(); }

    void push(T* p) { fifo_.append(p); }
    T* take() { return fifo_.take(); }
    bool empty() const { return fifo_.empty(); }
    size_t size() const { return fifo_.size(); }
    void clear() {
        while (T* p = fifo_.take())
            this->recycle(p);
    }

  private:
    queue_st::cache_queue_singlethread_t<T> fifo_;
};

// A one-record pool asked for its record while it is out: the calling stage broke its contract, as a
// peer's packet with two chunks for one one-task stage makes it do. That task fails; the process goes on.
class one_record_refused : public handler_t::handler_failure {
  public:
    const char* what() const noexcept override { return "Try to request a object has been alloced"; }
};

// Logs a record given back to a one-record pool that did not hand it out; the record is left alone.
void report_foreign_recycle(bool alloced);

// One slot and one embedded record: at most one task of its kind is under way at a time.
template <typename T>
class single_element_queue_t : public queue_st::one_slot_t<T> {
  public:
    single_element_queue_t() = default;
    single_element_queue_t(const single_element_queue_t&) = delete;
    single_element_queue_t& operator=(const single_element_queue_t&) = delete;

    T* request() {
        if (alloced_)
            throw one_record_refused();
        alloced_ = true;
        return &obj_;
    }
    void recycle(T* p) {
        if (!alloced_ || p != &obj_) {
            report_foreign_recycle(alloced_);
            return;
        }
        reset_record(obj_);
        alloced_ = false;
    }
    void clear() {
        if (T* p = this->take())
            recycle(p);
    }

  private:
    T obj_{};
    bool alloced_ = false;
};

// One slot whose records come from a pool it owns or shares.
template <typename T>
class cache_single_element_queue_t : public queue_st::pool_ref_t<T>, public queue_st::one_slot_t<T> {
  public:
    using pool_type = typename queue_st::pool_ref_t<T>::pool_type;
    cache_single_element_queue_t() = default;
    explicit cache_single_element_queue_t(pool_type& shared) : queue_st::pool_ref_t<T>(shared) {}
    ~cache_single_element_queue_t() { clear(); }

    void clear() {
        if (T* p = this->take())
            this->recycle(p);
    }
};

}  // namespace rtmfplib::impl
