#include "pc/host/run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "pc/drive/script_driver.h"
#include "pc/host/window_choice.h"
#include "pc/machine.h"
#include "pc/sound/sound_system.h"

extern char** environ;

namespace pc {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) environment.emplace_back(*entry);
  return environment;
}

// The part of a run that owns the machine: everything is torn down in reverse order of
// construction once the program has ended, whichever way it ended.
int RunOnMachine(const ProgramInfo& info, MachineConfig config, Frontend* driver) {
  bool deterministic = config.deterministic;
  auto machine = std::make_unique<Machine>(std::move(config));

  SoundOptions options;
  options.midiOut = Variable("NOTEWRIGHT_MIDI_OUT");
  options.soundFont = Variable("NOTEWRIGHT_SOUNDFONT");
  options.blaster = Variable("BLASTER");
  // A scripted run has no wall clock to play audio against.
  options.audio = !deterministic;
  std::unique_ptr<SoundSystem> sound = CreateSoundSystem(*machine, options);
  std::string problem = sound->Problem();
  if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", info.name, problem.c_str());

  std::unique_ptr<Frontend> window;
  if (driver) {
    machine->SetFrontend(driver);
    machine->midiLog.Enable(true);
  } else {
    std::string error;
    window = OpenWindowFrontend(*machine, error);
    if (!window) {
      std::fprintf(stderr, "%s: cannot open a window: %s\n", info.name, error.c_str());
      return 1;
    }
    machine->SetFrontend(window.get());
  }

  int status = 0;
  machine->EnterMainFlow();
  if (!deterministic) machine->StartTimerThread();
  try {
    status = info.main(*machine);
  } catch (const ProgramEnd& end) {
    status = end.exitCode;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", info.name, failure.what());
    status = 1;
  }
  // The lock goes first: the timer thread may be waiting for it, and Stop joins that thread.
  // Then no interrupt can reach the sound devices while they go quiet and are taken down.
  machine->LeaveMainFlow();
  machine->StopTimerThread();
  // A backend can fail later too (the samples load while the card's utility runs): say why.
  if (std::string later = sound->Problem(); later != problem && !later.empty()) {
    std::fprintf(stderr, "%s: %s\n", info.name, later.c_str());
  }
  sound->Silence();
  machine->SetFrontend(nullptr);
  sound.reset();
  window.reset();
  std::fflush(stdout);
  return status;
}

}  // namespace

int RunProgram(int argc, char** argv, const ProgramInfo& info) {
  MachineConfig config;
  for (int i = 1; i < argc; ++i) config.dos.arguments.emplace_back(argv[i]);
  config.dos.environment = HostEnvironment();
  config.dos.directory = ".";
  if (info.imageParagraphs != 0) config.dos.imageParagraphs = info.imageParagraphs;

  std::string scriptPath = Variable("NOTEWRIGHT_DRIVE");
  if (scriptPath.empty()) {
    config.deterministic = false;
    return RunOnMachine(info, std::move(config), nullptr);
  }

  // The script is read and checked whole before anything starts, so a bad line never runs.
  config.deterministic = true;
  Script script;
  std::string message;
  if (!LoadScript(scriptPath, script, message)) {
    std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
    return kScriptErrorStatus;
  }
  DumpOutput output;
  if (std::string outPath = Variable("NOTEWRIGHT_DRIVE_OUT"); !outPath.empty()) {
    if (!output.Open(outPath, message)) {
      std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
      return kScriptErrorStatus;
    }
  }
  ScriptDriver driver(std::move(script), output);
  return RunOnMachine(info, std::move(config), &driver);
}

}  // namespace pc
