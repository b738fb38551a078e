#pragma once
// The engine's flat function interface: plain functions over NUL-terminated texts and numbers, through
// which the application (and the vrnd daemon) starts, drives and stops the engine.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 2 when the engine runs afterwards (also when it already ran), 0 when it could not start: a start
// whose initialisation failed (no port could be bound) leaves no engine behind.
int vrn_start_service(const char* params, const char* identity);
// 0; -1 without engine; -4 when called on the engine's service thread (nothing is stopped).
int vrn_stop_service(void);
int vrn_activate(void);
int vrn_set_network_type(int type);
int vrn_set_channel_seek_position(const char* url, double seconds);
int vrn_set_system_proxy(const char* proxy);
int vrn_cache_data(const char* key, const char* data);
int vrn_service_port(void);
int vrn_version_number(void);
const char* vrn_version_string(void);
// A new text (released with free) without the link-protection keys; NULL for NULL.
char* vrn_strip_tesmar_params(const char* url);
// The request's error code (0 when the segment was written to `path`), -2 without local server
// (error code 3), -1 without engine.
int vrn_get_channel_segment_data(const char* url, const char* path, int convert, double time, int32_t* width,
                                 int32_t* height, int32_t* errorCode, double* offsetTime, double* duration,
                                 int32_t* size);
int vrn_write_log(int level, const char* text);
int vrn_state_total_duration(void* handle, const char* url);
int vrn_state_downloaded_duration(void* handle, const char* url);
double vrn_state_downloaded_percent(void* handle, const char* url);
int vrn_state_urgent_receive_speed(void* handle, const char* url);
int vrn_state_last_receive_speed(void* handle, const char* url);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace core::entrance {
// Whether vrn_start_service prints its console line (the start text, redacted). An app's console is read by
// its developers; the vrnd daemon's console is the terminal of the person who just typed that text, so the
// daemon turns it off.
void setStartConsoleLine(bool print);
}  // namespace core::entrance
#endif
