// config_writer.h -- settings written back into walkthrough.conf: the user's own lines kept as
// they are, each setting's line changed where it stands, the file replaced whole by a rename.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace app {

// One line's worth: `name = value`, in the form the options table reads.
struct ConfigSetting {
  std::string name;
  std::string value;
};

// `text` with each setting's last line (the one that wins when read) changed in place, keeping
// any comment after the value; a setting without a line is appended. Every other byte stays:
// comments, blank lines, lines of unknown names, a byte-order mark, the line endings (an
// appended line takes the file's first ending, "\n" when it has none).
std::string UpdatedConfigText(std::string_view text, std::span<const ConfigSetting> settings);

// Writes `bytes` to `path` as a temporary file beside it, flushed to the disk and renamed over
// it, so that a reader sees the old file or the new one and never part of either. Creates the
// folder when missing. False with "PATH: why" in `error`; no temporary file is left behind.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error);

// Reads the file at `path` (none is an empty one), updates the settings' lines and replaces it.
// A file that cannot be read is not replaced: its lines would be lost.
bool SaveConfigSettings(const std::string& path, std::span<const ConfigSetting> settings,
                        std::string& error);

}  // namespace app
