/*
 * Rewrites chosen lines of a configuration text and puts the result on disk. SaveConfigSettings
 * reads the old bytes, UpdatedConfigText cuts them into lines, has the options' own reader find
 * each line's name and comment and swaps in the changed lines, and ReplaceFile writes the outcome
 * beside the target and renames it. Nothing is kept between calls; a failure returns false with
 * the reason in `error`.
 */
#include "app/config_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/options.h"
#include "platform/paths.h"
#include "platform/printable.h"

namespace app {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Line {
  std::string_view text;    // without its ending
  std::string_view ending;  // "\n", "\r\n" or none for a last line without one
};

// The lines are views, so the text behind them must outlive them. "a\r\nb" gives {"a", "\r\n"} and
// {"b", ""}; a final "\n" adds no empty line after it.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    // An empty line has `end` at 0, where reading text[end - 1] would run off the front.
    const bool crlf = end > 0 && text[end - 1] == '\r';
    lines.push_back(
        {text.substr(0, crlf ? end - 1 : end), text.substr(crlf ? end - 1 : end, crlf ? 2 : 1)});
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string SettingLine(const ConfigSetting& setting, std::string_view comment) {
  std::string line = setting.name + " = " + setting.value;
  if (!comment.empty()) line.append(" ").append(comment);
  return line;
}

}  // namespace

std::string UpdatedConfigText(std::string_view text, std::span<const ConfigSetting> settings) {
  const bool mark = text.starts_with(kByteOrderMark);
  if (mark) text.remove_prefix(kByteOrderMark.size());
  const std::vector<Line> lines = SplitLines(text);
  std::vector<ConfigLine> read;  // each line as the options' reader reads it
  for (const Line& line : lines) read.push_back(SplitConfigLine(std::string(line.text)));
  std::vector<std::string> rewritten(lines.size());
  std::vector<bool> changed(lines.size(), false);
  std::vector<const ConfigSetting*> appended;
  for (const ConfigSetting& setting : settings) {
    std::size_t last = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (read[i].name == setting.name) last = i;
    if (last == lines.size()) {
      appended.push_back(&setting);
      continue;
    }
    rewritten[last] = SettingLine(setting, read[last].comment);
    changed[last] = true;
  }
  std::string out(mark ? kByteOrderMark : "");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out.append(changed[i] ? std::string_view(rewritten[i]) : lines[i].text);
    out.append(lines[i].ending);
  }
  if (appended.empty()) return out;
  const std::string_view ending =
      lines.empty() || lines.front().ending.empty() ? "\n" : lines.front().ending;
  // Without this, appending "b = 2" to an unended "a = 1" would give "a = 1b = 2".
  if (!lines.empty() && lines.back().ending.empty()) out.append(ending);
  for (const ConfigSetting* setting : appended)
    out.append(SettingLine(*setting, {})).append(ending);
  return out;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string shown = platform::Printable(path) + ": ";
  const std::filesystem::path folder = platform::FilePath(path).parent_path();
  std::error_code code;
  if (!folder.empty()) std::filesystem::create_directories(folder, code);
  if (code) {
    error = shown + "cannot make its folder: " + code.message();
    return false;
  }
  // Beside the file, so that the rename stays on one file system; named by the process, so
  // that two programs saving at once do not write into one temporary file.
  const std::string temporary = path + "." + std::to_string(platform::ProcessId()) + ".tmp";
  std::FILE* file = platform::OpenFile(temporary, "wb");
  if (file == nullptr) {
    error = shown + std::strerror(errno);
    return false;
  }
  std::string why;
  // A short write skips the flush; errno is read before fclose can change it.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || !platform::SyncFile(file))
    why = std::strerror(errno);
  // The file is closed even after a failure, and the first reason is the one kept. The rename
  // waits for the close, which can itself report a failed write.
  if (std::fclose(file) != 0 && why.empty()) why = std::strerror(errno);
  if (why.empty()) why = platform::RenameOver(temporary, path);
  if (why.empty()) return true;
  // The outcome of this removal is ignored, so `why` still tells what went wrong first.
  std::filesystem::remove(platform::FilePath(temporary), code);
  error = shown + why;
  return false;
}

bool SaveConfigSettings(const std::string& path, std::span<const ConfigSetting> settings,
                        std::string& error) {
  const platform::FileRead file = platform::ReadWholeFile(path, kMaxConfigBytes);
  if (!file.ok() && !file.missing) {
    error = file.error;
    return false;
  }
  const std::string text(file.bytes.begin(), file.bytes.end());
  return ReplaceFile(path, UpdatedConfigText(text, settings), error);
}

}  // namespace app
