// The Windows executables as Explorer and a console see them: the program a GUI one with its
// icon and version, the capture tool a console one, and the program's output still reaching a
// file it was given.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/colour.h"
#include "platform/media/png.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::RunTool;

// Takes the bytes as UTF-8 by going through u8string. A path built straight from a narrow string
// would be read in the process's ANSI code page on Windows, and letters outside ASCII would come
// out wrong.
std::wstring Wide(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// The subsystem field of the executable's PE optional header.
int Subsystem(const std::string& exe) {
  std::ifstream in(fs::path(Wide(exe)), std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  IMAGE_DOS_HEADER dos{};
  // A file that cannot be opened reads as empty and ends here. The -1 equals no subsystem
  // constant, so the caller's comparison fails instead of passing by chance.
  if (bytes.size() < sizeof dos) return -1;
  std::memcpy(&dos, bytes.data(), sizeof dos);
  IMAGE_NT_HEADERS64 nt{};
  // e_lfanew is signed, so the test for a negative value must come before the cast, which would
  // turn it into a huge offset. The NT headers must then fit whole, which keeps the second memcpy
  // inside the buffer.
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
      bytes.size() < static_cast<std::size_t>(dos.e_lfanew) + sizeof nt)
    return -1;
  std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof nt);
  return nt.Signature == IMAGE_NT_SIGNATURE ? nt.OptionalHeader.Subsystem : -1;
}

TEST(WindowsProgram, TheProgramIsAGuiProgramAndTheCaptureToolAConsoleOne) {
  EXPECT_EQ(Subsystem(WALKTHROUGH_PROGRAM), IMAGE_SUBSYSTEM_WINDOWS_GUI);
  EXPECT_EQ(Subsystem(WALKTHROUGH_CAPTURE), IMAGE_SUBSYSTEM_WINDOWS_CUI);
}

// What Explorer's properties show: the version resource's numbers and strings.
TEST(WindowsProgram, CarriesItsVersion) {
  const std::wstring exe = Wide(WALKTHROUGH_PROGRAM);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The pointer returned leads into `info`, so there is nothing to free and `info` must outlive
  // it.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Each DWORD packs two 16-bit numbers: 0x00010002 and 0x00030000 give "1.2.3". The fourth
  // number, the low half of the last DWORD, is left out.
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, WALKTHROUGH_VERSION);
  const struct {
    const wchar_t* name;
    std::wstring value;
  } kStrings[] = {
      {L"FileVersion", Wide(WALKTHROUGH_VERSION)},
      {L"ProductVersion", Wide(WALKTHROUGH_VERSION)},
      {L"ProductName", L"Walkthrough"},
      {L"OriginalFilename", L"walkthrough.exe"},
  };
  for (const auto& s : kStrings) {
    SCOPED_TRACE(fs::path(s.name).string());
    wchar_t* value = nullptr;
    // The strings are filed under language 0409 (US English) and code page 04B0 (1200, Unicode); a
    // resource that lists them under another pair fails the lookup.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + s.name;
    ASSERT_TRUE(
        VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::wstring(value), s.value);
  }
}

// Explorer's icon is the program's own: the 48-pixel one, pixel for pixel as the desktop's.
TEST(WindowsProgram, CarriesTheIconOfTheDesktop) {
  const std::wstring exe = Wide(WALKTHROUGH_PROGRAM);
  // Index -1 with no arrays asks just for the number of icons, so no handle comes back to destroy.
  EXPECT_GE(ExtractIconExW(exe.c_str(), -1, nullptr, nullptr, 0), 1u);
  const HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  const auto icon =
      static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 48, 48, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO parts{};
  // GetIconInfo makes new bitmaps for colour and mask, which are deleted below apart from the icon
  // itself.
  ASSERT_TRUE(GetIconInfo(icon, &parts));
  BITMAPINFO format{};
  // The negative height asks for rows from the top down, so that pixels[0] is the top left corner;
  // with +48 the bottom row would come first.
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), 48, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<std::uint32_t> pixels(48 * 48);
  const HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, parts.hbmColor, 0, 48, pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  DestroyIcon(icon);
  FreeLibrary(module);
  // Checked once the handles are released, because a failed ASSERT returns from the test at once.
  ASSERT_EQ(rows, 48);
  platform::media::Frame desktop;
  std::string error;
  ASSERT_TRUE(platform::media::ReadPng(WALKTHROUGH_ICON_48, desktop, error)) << error;
  ASSERT_EQ(desktop.width, 48);
  int differing = 0;
  // The icon's pixels are reduced to 16-bit 565 colour before they are compared, so a difference
  // lost in that reduction does not count.
  for (int i = 0; i < 48 * 48; ++i)
    differing += platform::media::ArgbTo565(pixels[i]) != desktop.pixels[i];
  EXPECT_EQ(differing, 0);
}

// A GUI program has no console of its own: given files for its output, it writes there.
TEST(WindowsProgram, PrintsToTheFilesItWasGiven) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gui-output";
  fs::create_directories(dir);
  const Outcome help = RunTool(WALKTHROUGH_PROGRAM, {"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match just at the start, so this asks that the output
  // begin with the usage line.
  EXPECT_EQ(help.out.rfind("usage: walkthrough", 0), 0u) << help.out;
  const Outcome refused = RunTool(WALKTHROUGH_PROGRAM, {"--no-such-option"}, dir);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--no-such-option"), std::string::npos) << refused.err;
}

}  // namespace
