// The sub-commands of `notewright`: info, play, export, render and ports.
#pragma once

#include <string>
#include <vector>

#include "cli/offline_run.h"
#include "cli/tool_options.h"

namespace cli {

// True for the first word of a tool's command line.
bool IsToolName(const std::string& word);
// Runs the silent tool `name` (info or export) with the arguments after it; returns the exit
// status. play and render are the sound tools' (cli/sound_tools.h).
int RunTool(const std::string& name, const std::vector<std::string>& arguments);

int RunInfo(const std::vector<std::string>& arguments);
int RunPlay(const std::vector<std::string>& arguments);
int RunExport(const std::vector<std::string>& arguments);
int RunRender(const std::vector<std::string>& arguments);
// The MIDI ports of this computer (a sound tool: it asks JACK and ALSA).
int RunPorts(const std::vector<std::string>& arguments);
// A row grid of notes and clocks through a MIDI loopback: latency and timing error (JACK).
int RunMidiTest(const std::vector<std::string>& arguments);

// The --help text of a tool.
const char* HelpText(const std::string& name);

// --- Shared by the tools.
// "notewright NAME: message" on stderr; returns `status`.
int Complain(const std::string& name, const std::string& message, int status);
// "Don't jump to illegal position!" with the file and the entry playback stood at in `header`;
// returns kExitRefused.
int IllegalJump(const std::string& name, const ToolOptions& options,
                const ::song::SongHeader& header, uint16_t endEntry);
// The same for the end of a run.
int IllegalJump(const std::string& name, const ToolOptions& options, const RunSummary& record);
// The loader's `error` for options.files[0], with what exactly in `file` it refused; returns
// `status`.
int Refused(const std::string& name, const ToolOptions& options, const std::vector<uint8_t>& file,
            std::string error, int status);
// After a signal's orderly stop: says so and returns 128 + the signal.
int Interrupted(const std::string& name);
// The same for a usage error, with the hint to --help; returns kExitUsage.
int UsageError(const std::string& name, const std::string& message);
// Parses the command line; prints help or the usage error. Returns -1 to go on, otherwise the
// exit status to end with.
int ParseOrExit(const std::string& name, const std::vector<std::string>& arguments,
                unsigned accepted, int fileCount, ToolOptions& options);
// Reads options.files[0] into `file`. Returns -1 to go on, otherwise the exit status (said).
int ReadSong(const std::string& name, const ToolOptions& options, std::vector<uint8_t>& file);
// Starts playing `file` in `run`. Returns -1 to go on, otherwise the exit status (said).
int StartOffline(const std::string& name, const ToolOptions& options,
                 const std::vector<uint8_t>& file, OfflineRun& run);
// Both.
int StartOffline(const std::string& name, const ToolOptions& options, OfflineRun& run);
// After a run: -1 to go on, or the exit status of a run stopped by a signal (said). An illegal
// jump is left to the caller.
int CheckStopped(const std::string& name, const RunSummary& record);

}  // namespace cli
