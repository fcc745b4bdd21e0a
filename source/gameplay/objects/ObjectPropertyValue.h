// ObjectPropertyValue.h: an editor property of a level object given by the class's accessor pair
// (a getter returning T and a setter taking const T&), as the property tables want it: a writer and
// a reader over the object handed as `void*` (always a BaseObject).
#pragma once

#include "objects/BaseObject.h"

namespace tvk {

template <class C, class T, T (C::*Get)() const, void (C::*Set)(const T&)>
struct ObjectPropertyValue {
    static C& Of(void* object) { return *static_cast<C*>(static_cast<BaseObject*>(object)); }
    static void Write(void* object, const T* value) { (Of(object).*Set)(*value); }
    static T Read(void* object) { return (Of(object).*Get)(); }
};

}  // namespace tvk
