// korvel-scripted-server: the tests' scripted device server as a program of its own, for the
// Windows build's tests under Wine. It prints its port, then "trouble" once the script's
// trouble began, and serves on 127.0.0.1 until SIGTERM or SIGINT.
//   korvel-scripted-server [--raw] [--module SETTING] [--card ID] [--ack-delay MS]
//                          [--no-purge-ack] [--wrong baud|data|parity|stop]
//                          [--then answer|stream|ff|unclosed-sub|reset]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "tests/support/device_server.h"

namespace {

using korvel::rfc2217::Command;
using korvel::test::ServerScript;

const std::map<std::string, ServerScript::Then> kThens = {
    {"answer", ServerScript::Then::Answer},
    {"stream", ServerScript::Then::Stream},
    {"ff", ServerScript::Then::StreamFF},
    {"unclosed-sub", ServerScript::Then::UnclosedSub},
    {"reset", ServerScript::Then::Reset}};

const std::map<std::string, Command> kWrong = {{"baud", Command::SetBaudRate},
                                               {"data", Command::SetDataSize},
                                               {"parity", Command::SetParity},
                                               {"stop", Command::SetStopSize}};

// The script the arguments give; false on one it does not know.
bool ParseScript(const std::vector<std::string>& arguments, ServerScript& script) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (option == "--raw") {
      script.rfc2217 = false;
    } else if (option == "--no-purge-ack") {
      script.answerPurge = false;
    } else if (option == "--module" && hasValue) {
      script.module = korvel::sim::ModuleContent{};
      script.module->setting = arguments[++i];
    } else if (option == "--card" && hasValue && script.module) {
      script.module->card = arguments[++i];
    } else if (option == "--ack-delay" && hasValue) {
      script.ackDelay = std::chrono::milliseconds(std::atoi(arguments[++i].c_str()));
    } else if (option == "--wrong" && hasValue && kWrong.contains(arguments[i + 1])) {
      script.wrongValue = kWrong.at(arguments[++i]);
    } else if (option == "--then" && hasValue && kThens.contains(arguments[i + 1])) {
      script.then = kThens.at(arguments[++i]);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ServerScript script;
  if (!ParseScript(std::vector<std::string>(argv + 1, argv + argc), script)) {
    std::fprintf(stderr, "korvel-scripted-server: see the usage at the top of its source\n");
    return 2;
  }
  // Blocked before the server's thread starts, so the signals come to the wait below.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  korvel::test::ScriptedServer server(script);
  std::printf("%u\n", server.port());
  std::fflush(stdout);
  bool said = false;
  const timespec look{0, 100 * 1000 * 1000};
  while (sigtimedwait(&ending, nullptr, &look) < 0) {
    if (!said && server.WaitForTrouble(std::chrono::milliseconds(0))) {
      std::printf("trouble\n");
      std::fflush(stdout);
      said = true;
    }
  }
  return 0;
}
