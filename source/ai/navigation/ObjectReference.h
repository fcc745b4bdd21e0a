// ObjectReference.h: an object reference in a save-state stream, as every AI record writes it: a
// flag (present) and, when present, the object's id (4 bytes). A loaded id that the world no
// longer holds reads as null.
#pragma once

class BaseObject;
class scStream;

namespace tvk {

bool SaveObjectReference(scStream& stream, BaseObject* object);
// False when the stream runs short (or `object` is null); *object is null unless an object was named.
bool LoadObjectReference(scStream& stream, BaseObject** object);

}  // namespace tvk
