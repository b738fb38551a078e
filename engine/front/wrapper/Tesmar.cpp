#include "engine/front/wrapper/Tesmar.h"

extern "C" {

int tesmar_init(void) {
    return 0;
}

char* tesmar_protect_url(const char*) {
    return nullptr;
}

}  // extern "C"
