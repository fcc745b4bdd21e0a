// Colour schemes and tints of marks: the variant names a scheme gives a material file (zones,
// variants of variants, names without an extension), a mark's materials swapped by its element's
// scheme and by later schemes, an empty scheme, and a tint that copies the materials once.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <strings.h>

#include "files/MaterialManager.h"
#include "gameplay/objects/TargetFixture.h"
#include "materials/Material.h"
#include "materials/ParameterText.h"
#include "materials/RenderableObject.h"

namespace tvk::test {
namespace {

// Turns a material file name and a scheme into the name of a variant, then applies schemes and
// tints to marks on loaded targets. The fixture writes the plain and variant materials and a mark
// file with two marks, the first with a scheme and the second without. Tests fetch a mark with
// MarkOf, change it, and read the names of its blocks' materials back as one string from
// Materials. Each MarkOf call loads another target, so changes to one mark can't reach the next.
// The last test sets no look itself: it advances handlers in two kinds of state and watches the
// materials.
TEST(TargetSchemes, MaterialNamesOfASchemeAndItsZones)
{
    // The expected names show the rule: the name is cut at its first dot, an old "_x" suffix goes,
    // and the scheme is added with what follows the object's first "_zone". So plate_xblue2 with
    // red and disc_zone2_zone3 becomes plate, then plate_xred, then plate_xred2_zone3.
    const struct {
        const char* file;
        const char* scheme;
        const char* object;
        bool ok;
        const char* name;
    } cases[] = {
        {"targets\\plate.mtl", "red", "disc", true, "targets\\plate_xred.mtl"},
        {"targets\\plate_xred.mtl", "blue", "disc", true, "targets\\plate_xblue.mtl"},
        {"targets\\plate.mtl", "red", "disc_zone2", true, "targets\\plate_xred2.mtl"},
        {"targets\\plate_xblue2.mtl", "red", "disc_zone2_zone3", true, "targets\\plate_xred2_zone3.mtl"},
        {"targets\\plate.v2.mtl", "red", nullptr, true, "targets\\plate_xred.mtl"},
        {".mtl", "red", "disc", false, ""},
        {"targets\\plate", "red", "disc", false, ""},
    };
    for (const auto& c : cases) {
        std::string name;
        EXPECT_EQ(TargetPartMark::SchemeMaterialName(c.file, c.scheme, c.object, name), c.ok) << c.file;
        // A refused row has no meaningful name, so the output string is left unchecked there.
        if (c.ok) {
            EXPECT_EQ(name, c.name) << c.file;
        }
    }
}

class TargetLooksTest : public ::testing::Test, public TargetWorld {
protected:
    TargetLooksTest()
    {
        for (const char* m : {"ring", "centre", "ring_xred", "centre_xred", "ring_xblue", "centre_xblue"})
            files.write(std::string("materials/test/") + m + ".mtl", "#Basic Material Properties\n{\n}\n#Phong\n{\n}\n");
        // Both marks name the handler "arm", so they end up in its list in file order: index 0 is
        // the red one, index 1 the plain one.
        files.write("targets/scheme_marks.xml",
                    "<?xml version=\"1.0\"?><m><target handler=\"arm\" mesh=\"targets\\plate.msh\" "
                    "color_scheme=\"red\"/><target handler=\"arm\" mesh=\"targets\\plate.msh\"/></m>");
    }
    // The file names of the mark's blocks' materials.
    static std::string Materials(TargetPartMark& mark)
    {
        // One name per block in block order, with "-" for a block without material; a mark without
        // a renderable gives an empty string.
        std::string out;
        RenderableObject* renderable = mark.GetPartRenderableObject();
        for (int32_t i = 0; renderable && i < renderable->GetRenderBlockCount(); ++i) {
            SPtrReference<Material> material = renderable->GetMaterial(i, true);
            std::string name = material.isNull() ? "-" : material->GetFileName();
            // Either kind of slash may end the directory part, and a name without one is kept
            // whole.
            const size_t slash = name.find_last_of("\\/");
            out += (out.empty() ? "" : " ") + (slash == std::string::npos ? name : name.substr(slash + 1));
        }
        return out;
    }
    TargetPartMark& MarkOf(int index)
    {
        Target* t = Add(true, "targets\\plate_handlers.xml", "targets\\scheme_marks.xml");
        files.settle();
        // The checked at() throws if the load gave no handler or too few marks, so a bad load
        // fails the test instead of reading past the list.
        return *t->GetHandlers().at(0)->GetMarks().at(size_t(index));
    }
};

TEST_F(TargetLooksTest, SchemesSwapEveryMaterialForItsVariant)
{
    TargetPartMark& mark = MarkOf(0);
    EXPECT_STREQ(mark.GetColorProfile().c_str(), "red");
    // The scheme from the mark file is already applied when the target has loaded, without a call
    // to SetColorProfile.
    EXPECT_EQ(Materials(mark), "ring_xred.mtl centre_xred.mtl");
    mark.SetColorProfile(baseString("blue"));
    EXPECT_STREQ(mark.GetColorProfile().c_str(), "blue");
    EXPECT_EQ(Materials(mark), "ring_xblue.mtl centre_xblue.mtl");
    mark.SetColorProfile(baseString("blue"));
    // A suffix added to the current name instead of replacing the old one would show here as
    // ring_xblue_xblue.mtl.
    EXPECT_EQ(Materials(mark), "ring_xblue.mtl centre_xblue.mtl") << "the same scheme again";
    mark.SetColorProfile(baseString(""));
    EXPECT_STREQ(mark.GetColorProfile().c_str(), "blue") << "an empty scheme changes nothing";
    TargetPartMark& plain = MarkOf(1);
    EXPECT_STREQ(plain.GetColorProfile().c_str(), "");
    EXPECT_EQ(Materials(plain), "ring.mtl centre.mtl");
}

TEST_F(TargetLooksTest, ATintCopiesTheMaterialsOnce)
{
    TargetPartMark& mark = MarkOf(1);
    MaterialManager* materials = MaterialManager::getInstance();
    ASSERT_NE(materials, nullptr);
    // Other materials are already registered at this point, so the checks below compare with this
    // count and not with a fixed number.
    const int32_t before = materials->getCount();
    mark.SetColor(COLOR(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Materials(mark), "color_set color_set");
    // The mark has two blocks, ring and centre, and each gets its own copy.
    EXPECT_EQ(materials->getCount(), before + 2);
    // Keeping this reference lets the test compare the object itself later: a fresh copy would
    // have the same name "color_set" but another address.
    SPtrReference<Material> first = mark.GetPartRenderableObject()->GetMaterial(0, true);
    mark.SetColor(COLOR(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(materials->getCount(), before + 2) << "the copies are tinted again, not copied";
    EXPECT_EQ(mark.GetPartRenderableObject()->GetMaterial(0, true).get(), first.get());
    char red[kParameterTextSize] = {};
    ASSERT_TRUE(first->GetParameter("DiffuseColor", red));
    mark.SetColor(COLOR(1.0f, 1.0f, 1.0f, 1.0f));
    char white[kParameterTextSize] = {};
    ASSERT_TRUE(first->GetParameter("DiffuseColor", white));
    // Both texts are read through the reference taken before the white tint, so a difference
    // proves that the existing copy was changed in place.
    EXPECT_STRNE(red, white);
}

TEST_F(TargetLooksTest, ASpringFlashesItsStruckMarksRed)
{
    Target* t = Add(true, "targets\\plate_handlers.xml", "targets\\scheme_marks.xml");
    TargetPartHandler* arm = t->GetHandlers().at(0);
    TargetPartMark& mark = *arm->GetMarks().at(1);
    arm->SetState(State(*t, "swing"), nullptr);
    // No shot is fired: advancing the handler in the spring state is enough to tint the mark.
    arm->AdvanceTime(0.1f);
    EXPECT_EQ(Materials(mark), "color_set color_set") << "every frame of a spring tints its marks";
    // A second target is needed because the first one's materials are now copies and would no
    // longer show their file names.
    Target* u = Add(true, "targets\\plate_handlers.xml", "targets\\scheme_marks.xml");
    TargetPartMark& other = *u->GetHandlers().at(0)->GetMarks().at(1);
    other.GetHandler()->SetState(State(*u, "wait"), nullptr);
    other.GetHandler()->AdvanceTime(0.1f);
    EXPECT_EQ(Materials(other), "ring.mtl centre.mtl") << "a linear state leaves the materials alone";
}

}  // namespace
}  // namespace tvk::test
