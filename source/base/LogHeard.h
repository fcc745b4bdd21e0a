// LogHeard.h: whether the log's messages go anywhere.
#pragma once

namespace tvk {

// Whether a message would go anywhere (stderr or an observer): a caller whose arguments cost work
// to gather every frame asks first. Defined with the log (Log.cpp).
bool IsLogHeard();

}  // namespace tvk
