// AIPointPropertyValue.h: one editor property of a point class as the plain getter and setter
// functions a property descriptor holds, made from the class's accessor members.
#pragma once

#include "objects/BaseObject.h"

template <class P, class T, T (P::*Get)() const, void (P::*Set)(const T&)>
struct AIPointPropertyValue {
    static P& As(void* object) { return *static_cast<P*>(static_cast<BaseObject*>(object)); }
    static void Write(void* object, const T* value) { (As(object).*Set)(*value); }
    static T Read(void* object) { return (As(object).*Get)(); }
};
