#pragma once
// Counted handles through which task records share sessions and arenas: each handle counts itself in
// the object's reference count; the object's owner frees it once the count is back to zero.

#include <cstdint>

namespace rtmfplib {

namespace impl::counter {
inline void increment(uint32_t& cnt) {
    ++cnt;
}
}  // namespace impl::counter

namespace collect {

// Decrements; a count already at zero is a sequencing fault of the caller and stops the process.
void release_ref(uint32_t& cnt);
// Warns when an object is freed while handles still count it.
void check_released(uint32_t cnt);

template <typename T>
class counted_ptr {
  public:
    counted_ptr() = default;
    explicit counted_ptr(T* o) { reset(o); }
    counted_ptr(const counted_ptr& o) { reset(o.p_); }
    counted_ptr(counted_ptr&& o) noexcept : p_(o.p_), cnt_(o.cnt_) {
        o.p_ = nullptr;
        o.cnt_ = nullptr;
    }
    counted_ptr& operator=(const counted_ptr& o) {
        reset(o.p_);
        return *this;
    }
    counted_ptr& operator=(counted_ptr&& o) noexcept {
        if (this != &o) {
            release();
            p_ = o.p_;
            cnt_ = o.cnt_;
            o.p_ = nullptr;
            o.cnt_ = nullptr;
        }
        return *this;
    }
    ~counted_ptr() { release(); }

    // Counts the new object in before the old one out, so re-pointing at the same object is safe.
    void reset(T* o) {
        if (o)
            impl::counter::increment(o->cnt);
        uint32_t* old = cnt_;
        p_ = o;
        cnt_ = o ? &o->cnt : nullptr;
        if (old)
            release_ref(*old);
    }
    void release() {
        if (cnt_)
            release_ref(*cnt_);
        p_ = nullptr;
        cnt_ = nullptr;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
    uint32_t* cnt_ = nullptr;
};

}  // namespace collect
}  // namespace rtmfplib
