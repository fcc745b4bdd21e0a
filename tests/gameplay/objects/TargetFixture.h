// TargetFixture: shooting targets in a headless world, assembled from small handler and mark files
// written to the data root; a double of the game rules that records the marks' reports, targets
// that record the events their handlers send them, and shooters of any input type.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gameplay/objects/Target.h"
#include "gameplay/objects/TargetPartHandler.h"
#include "gameplay/objects/TargetPartMark.h"
#include "gameplay/objects/TargetRules.h"
#include "gameplay/objects/TargetState.h"
#include "objects/ControllableObject.h"
#include "objects/ObjectTypes.h"
#include "support/LevelFixture.h"
#include "anim/MeshFileWriter.h"
#include "support/MeshFixture.h"
#include "world/World.h"

namespace tvk::test {

// A plate on an arm: it rises ("up"), waits to be hit ("wait", falls "down" when hit), and can
// swing on a spring instead ("swing"). The "paper" handler has a second name so that marks can
// choose their carrier.
inline constexpr const char* kPlateHandlers = R"(<?xml version="1.0"?>
<targets>
  <rack start_state="up">
    <base/>
    <state name="up">
      <duration>0.5</duration>
      <start_pos x="0" y="-1" z="0"/>
      <end_pos x="0" y="0" z="0"/>
      <next_state>wait</next_state>
    </state>
    <state name="wait">
      <target_active>TRUE</target_active>
      <on_hit_state>down</on_hit_state>
    </state>
    <state name="down">
      <duration>1</duration>
      <end_pos y="-1"/>
      <next_state>missing</next_state>
    </state>
    <state name="swing">
      <anim_type spring_strength="200">Dynamic</anim_type>
      <target_active>true</target_active>
      <phy_rot x="1.5"/>
      <on_hit_state>down</on_hit_state>
    </state>
    <state name="up"><duration>9</duration></state>
    <state><duration>3</duration></state>
    <handler name="arm"/>
    <Handler name="paper" on_change_state_event="OnPaper" start_state="wait"/>
  </rack>
</targets>)";

inline constexpr const char* kPlateMarks = R"(<?xml version="1.0"?>
<marks>
  <target handler="arm" flags="(good metal" destroyable="true">
    <hit_zones>
      <hit_zone mesh_name="ring" score="5" name="outer" accuracy="50"/>
      <hit_zone mesh_name="centre" score="10" name="bull" accuracy="90" body_part="HEAD"/>
      <hit_zone mesh_name="centre" score="99" name="again"/>
      <hit_zone mesh_name="edge" name="no score"/>
    </hit_zones>
  </target>
  <TARGET handler="nobody"/>
  <target handler="paper" autoaimed="true"/>
</marks>)";

// The rules' side: every report of the marks.
class RecordingTargetRules : public TargetRules {
public:
    struct ScoreReport {
        int32_t player, score, bonus_a, bonus_b;
        VECTOR3 position;
        uint32_t part, flags;
    };

    RecordingTargetRules() { Install(this); }
    ~RecordingTargetRules() override { Install(nullptr); }
    RecordingTargetRules(const RecordingTargetRules&) = delete;
    RecordingTargetRules& operator=(const RecordingTargetRules&) = delete;

    void AddTargetAccuracy(int32_t player, float accuracy) override { accuracies.emplace_back(player, accuracy); }
    void AddTargetScore(int32_t player, int32_t score, int32_t bonus_a, int32_t bonus_b, const VECTOR3& position,
                        uint32_t part, uint32_t flags) override
    {
        scores.push_back({player, score, bonus_a, bonus_b, position, part, flags});
    }

    std::vector<std::pair<int32_t, float>> accuracies;
    std::vector<ScoreReport> scores;
};

// A target that records the events its handlers send it, with their objects.
class RecordedTarget : public Target {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event ? event : "");
        senders.push_back(sender);
        return Target::OnEvent(event, sender);
    }
    std::vector<std::string> events;
    std::vector<scClass*> senders;
};

struct TargetWorld {
    // Every file is written before the first look-up: the path resolver keeps the folder's listing.
    TargetWorld()
    {
        files.write("targets/plate_handlers.xml", kPlateHandlers);
        files.write("targets/plate_marks.xml", kPlateMarks);
        files.write("targets/broken.xml", "<?xml version=\"1.0\"?><targets><rack start_state=\"up\"><base/><state name=\"up\">");
        files.write("targets/broken_marks.xml", "<?xml version=\"1.0\"?><marks><target handler=\"arm\"><hit_zones></marks>");
        files.write("targets/order.xml",
                    "<?xml version=\"1.0\"?><m><target handler=\"arm\"><hit_zones>"
                    "<hit_zone mesh_name=\"a\" name=\"A\" score=\"1\"/><hit_zone mesh_name=\"b\" name=\"B\" score=\"2\"/>"
                    "</hit_zones><hit_order><hit_zone>A</hit_zone><hit_zone>B</hit_zone></hit_order></target></m>");
        MeshFileDescription plate;
        plate.meshes = {QuadMesh("ring", 1.0f), QuadMesh("centre", 0.5f, VECTOR3(5.0f, 0.0f, 0.0f))};
        files.Write("targets/plate.msh", plate);
        files.write("targets/mesh_marks.xml",
                    "<?xml version=\"1.0\"?><m><target handler=\"arm\" mesh=\"targets\\plate.msh\"><hit_zones>"
                    "<hit_zone mesh_name=\"ring\" score=\"5\"/><hit_zone mesh_name=\"centre\" score=\"10\"/>"
                    "</hit_zones></target></m>");
        MeshFileDescription base, arm, face;
        base.meshes = {QuadMesh("base", 1.0f)};
        base.dummies = {Dummy("pin_arm", "", VECTOR3(0.0f, 2.0f, 0.0f))};
        arm.meshes = {QuadMesh("arm", 0.5f)};
        arm.dummies = {Dummy("arm_pin", "", VECTOR3(0.0f, 0.5f, 0.0f)), Dummy("arm_tip", "", VECTOR3(0.0f, 1.0f, 0.0f))};
        face.meshes = {QuadMesh("face", 0.3f)};
        face.dummies = {Dummy("face_pin", "", VECTOR3(0.2f, 0.0f, 0.0f))};
        files.Write("targets/base.msh", base);
        files.Write("targets/arm.msh", arm);
        files.Write("targets/face.msh", face);
        files.write("targets/pinned_handlers.xml",
                    "<?xml version=\"1.0\"?><t><rack start_state=\"wait\"><base mesh=\"targets\\base.msh\"/>"
                    "<state name=\"wait\"><target_active>true</target_active></state>"
                    "<handler name=\"arm\" mesh=\"targets\\arm.msh\" base_pin=\"PIN_ARM\" handler_pin=\"arm_pin\"/>"
                    "</rack></t>");
        files.write("targets/pinned_marks.xml",
                    "<?xml version=\"1.0\"?><m><target mesh=\"targets\\face.msh\" target_pin=\"face_pin\" "
                    "handler_pin=\"arm_tip\"/></m>");
        files.write("targets/flat_map.xml",
                    "<?xml version=\"1.0\"?><m><target handler=\"arm\" mesh=\"targets\\plate.msh\" "
                    "hitmap=\"targets\\whole.tga\"><hit_zones><hit_zone hitmap_value=\"0\" score=\"3\"/>"
                    "<hit_zone hitmap_value=\"40\" score=\"4\"/></hit_zones></target></m>");
        // The demo data's own target files, as the game reads them.
        for (const char* name : {"range_paper_handler.xml", "range_paper.xml", "range_plate_handler.xml", "range_plate.xml"}) {
            std::ifstream in(std::string(TVK_SOURCE_DIR) + "/data/targets/" + name, std::ios::binary);
            files.write(std::string("targets/") + name, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        WriteTga("whole.tga", 3, 2, 2, 4);
        WriteTga("short.tga", 3, 4, 4, 3);
        WriteTga("empty.tga", 3, 0, 0, 0);
        WriteTga("colour.tga", 2, 2, 2, 4);
        for (const char* map : {"whole", "short", "empty", "colour", "none"}) {
            files.write(std::string("targets/marks_") + map + ".xml",
                        std::string("<?xml version=\"1.0\"?><m><target hitmap=\"targets\\") + map +
                            ".tga\"><hit_zones>"
                            "<hit_zone hitmap_value=\"40\" mesh_name=\"ring\" score=\"5\"/>"
                            "<hit_zone hitmap_value=\"296\" score=\"7\"/>"
                            "</hit_zones></target></m>");
        }
    }
    // A TGA image: `pixels` bytes follow a header of the size and type.
    void WriteTga(const std::string& name, uint8_t type, uint16_t width, uint16_t height, size_t pixels)
    {
        std::vector<uint8_t> bytes = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
                                      8, 0x20};
        for (size_t i = 0; i < pixels; ++i) bytes.push_back(uint8_t(i * 40));
        files.Write("targets/" + name, bytes);
    }
    ~TargetWorld() { TargetPartMark::ReleaseHitmaps(); }

    // A target of the two files in the world, initialised (active when `active`).
    RecordedTarget* Add(bool active = true, const char* handlers = "targets\\plate_handlers.xml",
                        const char* marks = "targets\\plate_marks.xml")
    {
        auto* target = new RecordedTarget();
        target->SetID(next_id++);
        target->setAutoActive(active);
        target->setHandlerXmlFilePath(handlers);
        target->setTargetXmlFilePath(marks);
        world.AddObjectToWorld(target, false);
        target->Initialize();
        return target;
    }
    // A shooter of the input type, in the world.
    ControllableObject* Shooter(int32_t input_type)
    {
        auto* shooter = new ControllableObject();
        shooter->SetType(OT_ACTOR);
        shooter->SetID(next_id++);
        shooter->setInputType(input_type);
        world.AddObjectToWorld(shooter, false);
        return shooter;
    }
    // A bullet's hit on the mark: no struck block, so the zone of the smallest name counts.
    static void Shoot(TargetPartMark& mark, BaseObject* shooter, float impulse = 1.0f)
    {
        DamageInfo info;
        if (shooter) info.SetSource(shooter);
        info.SetImpulse(impulse);
        info.SetDamage(1.0f);
        info.SetHitPosition(VECTOR3(0.0f, 1.0f, 0.0f));
        mark.PointHit(info, nullptr);
    }
    static TargetState* State(Target& target, const char* name) { return target.FindState(name); }

    MeshFixture files;
    ObjectStatics statics;
    World world{true};
    RecordingTargetRules rules;
    uint32_t next_id = 500;
};

}  // namespace tvk::test
