// Fuzz target: a template file through the template cache and the parse driver. The file is read
// for every control kind, in single player and in a multiplayer session; no conditional section
// reaches the class, a second spelling of the path answers the cached root, and the cache empties
// again.
#include <cstring>

#include "actors/TemplateSections.h"
#include "actors/baTemplateManager.h"
#include "files/XMLClass.h"
#include "foundation/SessionManager.h"
#include "support/TestSupport.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

// Looks at what it is handed the way a class's handlers would: names and attributes.
class TouchingReader final : public tvk::TemplateElementReader {
public:
    explicit TouchingReader(int32_t kind) : m_kind(kind) {}
    int32_t TemplateControlKind() const override { return m_kind; }
    void ReadMixerElement(XMLElement& element) override { Touch(element, "mixer"); }
    void ReadControllerElement(XMLElement& element) override { Touch(element, "controller"); }
    void ReadClassElement(XMLElement& element) override
    {
        Require(tvk::TemplateSectionBit(element.GetName()) == 0);
        Touch(element, nullptr);
    }

private:
    static void Touch(XMLElement& element, const char* name)
    {
        Require(element.GetName() != nullptr);
        if (name) Require(std::strcmp(element.GetName(), name) == 0);
        float value = 0.0f;
        element.GetAttributeValue("base_health", value);
        for (XMLAttribute* attribute = element.GetFirstAttribute(); attribute; attribute = attribute->GetNextAttribute())
            Require(attribute->GetName() != nullptr);
    }
    int32_t m_kind;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("actor_template", "fuzz_template.xml", data, size);
    XMLClass* root = baTemplateManager::getXMLClass("fuzz_template.xml");
    if (root) {
        Require(std::strcmp(root->GetName(), "parameters") == 0);
        Require(baTemplateManager::getXMLClass("FUZZ_Template.XML") == root);
        for (int multiplayer = 0; multiplayer < 2; ++multiplayer) {
            SessionManager::SetSessionType(multiplayer ? SessionManager::SESSION_CLIENT : SessionManager::SESSION_NONE);
            for (int32_t kind = 0; kind <= tvk::kControlKindLastLocalPlayer; ++kind) {
                TouchingReader reader(kind);
                Require(tvk::ParseTemplateFile("fuzz_template.xml", reader));
            }
        }
        SessionManager::ResetSessionType();
        Require(baTemplateManager::getCount() == 1);
    } else {
        Require(baTemplateManager::getCount() == 0);
    }
    baTemplateManager::releaseAll();
    Require(baTemplateManager::getCount() == 0);
    return 0;
}
