// MorphBindings.cpp: the class-wide change count of morph bindings.
#include "anim/MorphBindings.h"

std::atomic<uint64_t> MorphBindings::s_change_count{0};
