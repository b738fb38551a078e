#pragma once
// The screens reach the analytics tracker's root through this header.

#include "tracker/Orlis.h"
