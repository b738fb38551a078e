#pragma once
// The link-protection module's two entries. This build carries a pass-through module: it protects
// nothing, so every address is used as given.

#ifdef __cplusplus
extern "C" {
#endif

int tesmar_init(void);
// A new text (released with free) to use instead of `url`, or NULL to keep `url`.
char* tesmar_protect_url(const char* url);

#ifdef __cplusplus
}
#endif
