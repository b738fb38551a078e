/*
 * Wraps process, thread, errno and environment calls of Linux and the C library, and maps numeric
 * codes to fixed texts. The only state involved is errno, which belongs to the calling thread: one
 * function stores it, others read it, and any library call in between may overwrite it. The
 * code-to-name lookups are plain switches without state that return string literals, so their
 * results stay valid for the whole run and must not be freed. Ending the process goes through a
 * function here that flushes C streams first and then leaves without the usual cleanup.
 */
#include "engine/front/common/SystemUtils.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace core::common {

uint32_t getProcessId() {
    return static_cast<uint32_t>(::getpid());
}

// Goes through the raw system call, so it needs no C library wrapper. The id is the one shown
// under /proc/<pid>/task, not the value of pthread_self.
uint64_t getThreadId() {
    return static_cast<uint64_t>(::syscall(SYS_gettid));
}

// Call this right after the failed operation: logging, allocating or closing something first may
// replace the value.
int getLastError() {
    return errno;
}

// Changes errno for the calling thread alone, so it can restore a saved error after cleanup calls
// or report a failure that getLastError will pick up.
void setLastError(int error) {
    errno = error;
}

std::string getErrorString(int error) {
    // Real errno values are positive, so -1 is free to serve as the marker. After a failed open of
    // a missing file, getErrorString() looks up ENOENT.
    if (error == -1) {
        error = errno;
    }
    // The return statement builds a std::string from the text before this stack buffer goes away,
    // so the caller gets its own copy.
    char buffer[256];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    return ::strerror_r(error, buffer, sizeof(buffer));
}

// Unlike getErrorString, the names do not depend on the locale, and -1 has no special meaning
// here: it ends in the default branch.
const char* getErrorName(int error) {
    switch (error) {
        case 0:
            return "success";
        case EPERM:
            return "operation_not_permitted";
        case ENOENT:
            return "no_such_file_or_directory";
        case ESRCH:
            return "no_such_process";
        case EINTR:
            return "interrupted";
        case EIO:
            return "io_error";
        case ENXIO:
            return "no_such_device_or_address";
        case E2BIG:
            return "argument_list_too_long";
        case ENOEXEC:
            return "executable_format_error";
        case EBADF:
            return "bad_file_descriptor";
        case ECHILD:
            return "no_child_process";
        // EWOULDBLOCK has the same value on Linux, so this case covers it too; a label of its own
        // would be a duplicate and not compile.
        case EAGAIN:
            return "resource_unavailable_try_again";
        case ENOMEM:
            return "not_enough_memory";
        case EACCES:
            return "permission_denied";
        case EFAULT:
            return "bad_address";
        case EBUSY:
            return "device_or_resource_busy";
        case EEXIST:
            return "file_exists";
        case EXDEV:
            return "cross_device_link";
        case ENODEV:
            return "no_such_device";
        case ENOTDIR:
            return "not_a_directory";
        case EISDIR:
            return "is_a_directory";
        case EINVAL:
            return "invalid_argument";
        case ENFILE:
            return "too_many_files_open_in_system";
        case EMFILE:
            return "too_many_files_open";
        case ENOTTY:
            return "inappropriate_io_control_operation";
        case ETXTBSY:
            return "text_file_busy";
        case EFBIG:
            return "file_too_large";
        case ENOSPC:
            return "no_space_on_device";
        case ESPIPE:
            return "invalid_seek";
        case EROFS:
            return "read_only_file_system";
        case EMLINK:
            return "too_many_links";
        case EPIPE:
            return "broken_pipe";
        case EDOM:
            return "argument_out_of_domain";
        case ERANGE:
            return "result_out_of_range";
        case EDEADLK:
            return "resource_deadlock_would_occur";
        case ENAMETOOLONG:
            return "filename_too_long";
        case ENOLCK:
            return "no_lock_available";
        case ENOSYS:
            return "function_not_supported";
        case ENOTEMPTY:
            return "directory_not_empty";
        case ELOOP:
            return "too_many_symbolic_link_levels";
        case ENOMSG:
            return "no_message";
        case EIDRM:
            return "identifier_removed";
        case ENOSTR:
            return "not_a_stream";
        case ENODATA:
            return "no_message_available";
        case ETIME:
            return "stream_timeout";
        case ENOSR:
            return "no_stream_resources";
        case ENOLINK:
            return "no_link";
        case EPROTO:
            return "protocol_error";
        case EBADMSG:
            return "bad_message";
        case EOVERFLOW:
            return "value_too_large";
        case EILSEQ:
            return "illegal_byte_sequence";
        case ENOTSOCK:
            return "not_a_socket";
        case EDESTADDRREQ:
            return "destination_address_required";
        case EMSGSIZE:
            return "message_size";
        case EPROTOTYPE:
            return "wrong_protocol_type";
        case ENOPROTOOPT:
            return "no_protocol_option";
        case EPROTONOSUPPORT:
            return "protocol_not_supported";
        // ENOTSUP shares this value on Linux and gets the same name for the same reason.
        case EOPNOTSUPP:
            return "operation_not_supported";
        case EAFNOSUPPORT:
            return "address_family_not_supported";
        case EADDRINUSE:
            return "address_in_use";
        case EADDRNOTAVAIL:
            return "address_not_available";
        case ENETDOWN:
            return "network_down";
        case ENETUNREACH:
            return "network_unreachable";
        case ENETRESET:
            return "network_reset";
        case ECONNABORTED:
            return "connection_aborted";
        case ECONNRESET:
            return "connection_reset";
        case ENOBUFS:
            return "no_buffer_space";
        case EISCONN:
            return "already_connected";
        case ENOTCONN:
            return "not_connected";
        case ETIMEDOUT:
            return "timed_out";
        case ECONNREFUSED:
            return "connection_refused";
        case EHOSTUNREACH:
            return "host_unreachable";
        case EALREADY:
            return "connection_already_in_progress";
        case EINPROGRESS:
            return "operation_in_progress";
        case ECANCELED:
            return "operation_canceled";
        case EOWNERDEAD:
            return "owner_dead";
        case ENOTRECOVERABLE:
            return "state_not_recoverable";
        default:
            return "Unknown errcode";
    }
}

void exitProcess(int status) {
    // std::_Exit does not flush stdio buffers, so output still waiting in C streams would be lost
    // without this call. It also skips atexit handlers. Data buffered in a std::ofstream is not
    // covered and has to be flushed by its owner beforehand.
    std::fflush(nullptr);
    // Other engine threads may still be running: skip the static destructors they could race with.
    std::_Exit(status);
}

// A variable set to an empty text gives true and an empty value. When it is not set, value keeps
// its old content, so a caller can fill in a default first.
bool getEnvironment(const char* name, std::string& value) {
    const char* found = std::getenv(name);
    if (found == nullptr) {
        return false;
    }
    // Copies the text at once, because a later setenv or putenv may invalidate the pointer.
    value = found;
    return true;
}

// Accepts any int: negative numbers and those above 3 take the default branch, so the result can
// be printed without a null check.
const char* getChannelTypeName(int type) {
    switch (type) {
        case 0:
            return "vod";
        case 1:
            return "live";
        case 2:
            return "download";
        case 3:
            return "stream";
        default:
            return "unknown";
    }
}

const char* getPieceTypeName(int type) {
    switch (type) {
        case 0:
            return "tn";
        case 1:
            return "pn";
        default:
            return "unknown";
    }
}

}  // namespace core::common
