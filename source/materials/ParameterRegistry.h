// ParameterRegistry.h: the static factory registry behind each family of material parameter
// objects (`ShaderBase`, `ShaderBaseWii`, `ModuleBase`).
//
// Three lists indexed directly by the type id: creators, copy creators and names (the name texts
// are not copied). Registering creates the lists that are missing, each sized to the family's
// type count, and stores the three entries at the id. The renderer's construction registers every
// type before any material exists and its destruction deletes the lists; in between they are only
// read. An id outside the family's range, or one nothing was registered at, has no creator and no
// name: creating it answers null.
#pragma once

#include <cstring>

#include "foundation/SimpleList.h"
#include "base/Types.h"

namespace tvk {

template <class Base, class Material, int kTypes>
class ParameterRegistry {
public:
    using Creator = Base* (*)(const Material& material);
    using CopyCreator = Base* (*)(const Base* source, const Material& material);
    static constexpr uint8_t kNoType = 255;

    static void Register(Creator creator, CopyCreator copy, const char* name, uint8_t id)
    {
        if (id >= kTypes) return;
        Ensure(s_creators);
        Ensure(s_copy_creators);
        Ensure(s_names);
        (*s_creators)[id] = creator;
        (*s_copy_creators)[id] = copy;
        (*s_names)[id] = name;
    }
    static Creator GetCreator(uint8_t id) { return Entry(s_creators, id); }
    static CopyCreator GetCopyCreator(uint8_t id) { return Entry(s_copy_creators, id); }
    static const char* GetName(uint8_t id) { return Entry(s_names, id); }
    // The first id whose name equals the text exactly; kNoType when none.
    static uint8_t FindExact(const char* name)
    {
        if (!name) return kNoType;
        for (int id = 0; id < kTypes; ++id) {
            const char* registered = GetName(uint8_t(id));
            if (registered && std::strcmp(registered, name) == 0) return uint8_t(id);
        }
        return kNoType;
    }
    static void Fill(const char* const*& names, int& count)
    {
        names = s_names ? s_names->GetData() : nullptr;
        count = s_names ? s_names->GetCount() : 0;
    }
    static void Delete()
    {
        delete s_creators;
        delete s_copy_creators;
        delete s_names;
        s_creators = nullptr;
        s_copy_creators = nullptr;
        s_names = nullptr;
    }

private:
    template <class T>
    using List = SimpleListDynamic<T, 4, 0>;

    template <class T>
    static void Ensure(List<T>*& list)
    {
        if (list) return;
        list = new List<T>();
        list->SetCount(kTypes);
    }
    template <class T>
    static T Entry(List<T>* list, uint8_t id)
    {
        return list && id < list->GetCount() ? (*list)[id] : T{};
    }

    static inline List<Creator>* s_creators = nullptr;
    static inline List<CopyCreator>* s_copy_creators = nullptr;
    static inline List<const char*>* s_names = nullptr;
};

}  // namespace tvk
