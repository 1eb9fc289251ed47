/*
 * Runs the form's Init against a fake system that logs calls, then checks the log, the message
 * boxes and the state left behind. A test lists calls in the world's absent set to make their
 * object missing, or in its failing set to make them fail, and has to do so before Init runs. A
 * wanted object that is absent is reported and set-up goes on, except for the display device; a
 * failing call ends set-up with an exception and no message, except for a buffer fill.
 */
#include <gtest/gtest.h>

#include "fake_form.h"

namespace {

using testing_support::Calls;
using testing_support::kInitLog;

class InitTest : public testing_support::FakeForm {
 protected:
  // Log entries are picked by prefix, so this keeps the full text of each message box in the order
  // shown.
  Calls Messages() { return world().Only({"MsgBox"}); }
};

TEST_F(InitTest, WithEverythingPresentSetsUpInOrderAndSaysNothing) {
  form.Init();
  EXPECT_EQ(log(), kInitLog);
  EXPECT_EQ(form.SoundDesc.lFlags, 0xA0u);
  EXPECT_EQ(form.PresentParams.BackBufferWidth, 800u);
  EXPECT_EQ(form.PresentParams.BackBufferHeight, 600u);
  EXPECT_EQ(form.PresentParams.BackBufferFormat, platform::D3DFMT_R5G6B5);
  EXPECT_EQ(form.PresentParams.Windowed, 0);
  EXPECT_EQ(form.PresentParams.EnableAutoDepthStencil, 1);
  EXPECT_EQ(form.PresentParams.AutoDepthStencilFormat, platform::D3DFMT_D16);
  EXPECT_EQ(form.PresentParams.SwapEffect, platform::D3DSWAPEFFECT_DISCARD);
  const auto& material = dynamic_cast<platform::fake::FakeDevice&>(*form.Device).material;
  EXPECT_EQ(material.Ambient.r, 1.0f);
  EXPECT_EQ(material.Ambient.a, 1.0f);
  EXPECT_EQ(material.Diffuse.r, 0.0f);
}

struct AbsenceCase {
  const char* name;
  // Starts of log entries: CreateTextureFromFile alone takes away all three textures, with a path
  // after it only that one.
  std::set<std::string> absent;
  Calls messages;
  Calls not_called;  // later steps that must not act on the absent object
};
void PrintTo(const AbsenceCase& c, std::ostream* os) {
  *os << c.name;
}

// What would be made from an absent object is reported as well, so losing Direct Input gives three
// messages. The input prefixes carry GUID or guid because the display device is also logged as
// CreateDevice, followed by 0.
const AbsenceCase kAbsences[] = {
    {"one_texture",
     {"CreateTextureFromFile /opt/walk\\floor.bmp"},
     {"MsgBox Error initialising: Texture2"},
     {}},
    {"all_textures",
     {"CreateTextureFromFile"},
     {"MsgBox Error initialising: Texture1", "MsgBox Error initialising: Texture2",
      "MsgBox Error initialising: Texture3"},
     {}},
    {"both_input_devices",
     {"CreateDevice GUID_SysKeyboard", "CreateDevice guid_SysMouse"},
     {"MsgBox Error initialising: Keyboard", "MsgBox Error initialising: Mouse"},
     {"SetCommonDataFormat", "Acquire", "SetCooperativeLevel GUID", "SetCooperativeLevel guid"}},
    {"direct_input",
     {"DirectInputCreate"},
     {"MsgBox Error initialising: Direct Input DI", "MsgBox Error initialising: Keyboard",
      "MsgBox Error initialising: Mouse"},
     {"CreateDevice GUID", "CreateDevice guid", "Acquire"}},
    {"no_sound_device",
     {"DirectSoundCreate"},
     {"MsgBox Error initialising: Direct Sound DS", "MsgBox Error initialising: Sound",
      "MsgBox Error initialising: StepSound"},
     {"SetCooperativeLevel DSound", "CreateSoundBufferFromFile", "SetVolume", "SetFrequency"}},
    {"step_sound",
     {"CreateSoundBufferFromFile /opt/walk\\step.wav"},
     {"MsgBox Error initialising: StepSound"},
     {"SetVolume", "SetFrequency"}},
    {"all_buffers",
     {"CreateVertexBuffer", "CreateIndexBuffer"},
     {"MsgBox Error initialising: Vertex Buffer", "MsgBox Error initialising: Vertex Buffer2",
      "MsgBox Error initialising: Index Buffer", "MsgBox Error initialising: Index Buffer2"},
     {"Fill"}},
};

// InitTest already brings in the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class InitAbsence : public InitTest, public ::testing::WithParamInterface<AbsenceCase> {};

TEST_P(InitAbsence, ReportsEachAbsentObjectByNameAndGoesOn) {
  world().absent = GetParam().absent;
  form.Init();
  EXPECT_EQ(Messages(), GetParam().messages);
  EXPECT_EQ(log().back(), "SetVertexShader 274");  // set-up ran to its end
  for (const std::string& prefix : GetParam().not_called) {
    EXPECT_TRUE(world().Only({prefix}).empty()) << prefix;
  }
}

INSTANTIATE_TEST_SUITE_P(Absences, InitAbsence, ::testing::ValuesIn(kAbsences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InitTest, WithoutSoundWantedNoSoundDeviceIsOpenedAndNothingIsSaid) {
  form.SoundWanted = false;
  world().absent = {"DirectSoundCreate"};  // a machine without sound says nothing either
  form.Init();
  EXPECT_EQ(world().Only({"DirectSoundCreate", "CreateSoundBufferFromFile", "MsgBox"}), Calls{});
  EXPECT_FALSE(form.DSound);
  EXPECT_TRUE(form.Device);
}

TEST_F(InitTest, BothInputDevicesAreCreatedBeforeEitherIsReported) {
  world().absent = {"CreateDevice GUID_SysKeyboard", "CreateDevice guid_SysMouse"};
  form.Init();
  // Six entries reach from the start of the log to the second message. Reporting straight after
  // each creation would put the keyboard's message before the mouse's CreateDevice.
  const Calls head(log().begin(), log().begin() + 6);
  EXPECT_EQ(head, (Calls{"New DirectX8", "DirectInputCreate", "CreateDevice GUID_SysKeyboard",
                         "CreateDevice guid_SysMouse", "MsgBox Error initialising: Keyboard",
                         "MsgBox Error initialising: Mouse"}));
}

TEST_F(InitTest, WithoutTheDisplayDeviceReportsItAndEndsSetUp) {
  world().absent = {"CreateDevice 0"};
  // An absent display device gives a message and then NoObjectError, whereas the same call failing
  // gives FailureStatus and no message, as the next test shows.
  EXPECT_THROW(form.Init(), platform::NoObjectError);
  EXPECT_EQ(Messages(), (Calls{"MsgBox Error initialising: D3Ddevice"}));
  EXPECT_TRUE(world().Only({"SetRenderState", "CreateTextureFromFile"}).empty());
}

TEST_F(InitTest, AFailingOperationEndsSetUpWithoutAMessage) {
  for (const char* failing :
       {"Acquire GUID_SysKeyboard", "CreateTextureFromFile /opt/walk\\floor.bmp", "SetFrequency",
        "CreateDevice 0"}) {
    // Each round needs its own system and form, since the log and the failing set would carry
    // over.
    platform::fake::FakeSystem fresh;
    app::Form1 fresh_form{fresh};
    fresh.world->failing = {failing};
    EXPECT_THROW(fresh_form.Init(), platform::FailureStatus) << failing;
    EXPECT_TRUE(fresh.world->Only({"MsgBox"}).empty()) << failing;
    // rfind from position 0 tests for a prefix, so the failing call must itself be the last one
    // logged.
    EXPECT_EQ(fresh.world->log.back().rfind(failing, 0), 0u) << "set-up stops at " << failing;
  }
}

TEST_F(InitTest, AFailedFillIsNotExamined) {
  world().failing = {"Fill vb1"};
  form.Init();
  EXPECT_EQ(log().back(), "SetVertexShader 274");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(InitTest, OpensTheFiveMediaFilesBesideTheExecutableInOrder) {
  world().app_path = "/home/user/walk through";
  form.Init();
  // The number after a sound's path differs: logoff.wav has 0, and step.wav has 160, the 0xA0
  // found in SoundDesc.lFlags after set-up. Folder and file name are joined by a backslash even
  // when the folder is written with forward slashes, and the space in it is kept.
  EXPECT_EQ(world().Only({"CreateSoundBufferFromFile", "CreateTextureFromFile"}),
            (Calls{"CreateSoundBufferFromFile /home/user/walk through\\logoff.wav 0",
                   "CreateSoundBufferFromFile /home/user/walk through\\step.wav 160",
                   "CreateTextureFromFile /home/user/walk through\\UVMAP.bmp",
                   "CreateTextureFromFile /home/user/walk through\\floor.bmp",
                   "CreateTextureFromFile /home/user/walk through\\stucco8.bmp"}));
}

}  // namespace
