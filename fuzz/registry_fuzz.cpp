// Parses arbitrary bytes as the registry file: nothing may crash, and writing what was read and
// reading it again must give the same document (no value changes its type, bytes or name).
#include <cstdlib>
#include <string_view>

#include "platform/Registry.h"

namespace {

bool Same(const std::vector<tvk::platform::RegistrySection>& a, const std::vector<tvk::platform::RegistrySection>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].values.size() != b[i].values.size()) return false;
        for (size_t j = 0; j < a[i].values.size(); ++j) {
            const auto& x = a[i].values[j];
            const auto& y = b[i].values[j];
            if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto first = tvk::platform::ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto second = tvk::platform::ParseRegistryText(tvk::platform::FormatRegistryText(first));
    if (!Same(first, second)) std::abort();
    return 0;
}
