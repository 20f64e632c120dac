// fiscal-emulator: the register's driver service played on 127.0.0.1, for desks and tests
// on machines without the register.
//
//   fiscal-emulator [--port N] [--state FILE] [--cashier-num N] [--cashier-pass P] [--com N]
//   fiscal-emulator --journal FILE     prints the journal kept in state FILE as a paper tape
//
// --port 0 takes a free port; the port is announced on the first line of the output.

#include <pthread.h>

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "fiscal/emulator/register_model.h"
#include "fiscal/emulator/service_emulator.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: fiscal-emulator [--port N] [--state FILE] [--cashier-num N]\n"
               "                       [--cashier-pass P] [--com N]\n"
               "       fiscal-emulator --journal FILE\n");
}

bool toInt(const char* s, int& out) {
  bool ok = false;
  out = QString::fromLocal8Bit(s).toInt(&ok);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 5557;
  QString state, journal;
  fiscal::ServiceEmulator::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    auto value = [&]() -> const char* { return argv[++i]; };
    if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else if (a == "--port" && hasValue) {
      if (!toInt(value(), port)) return usage(), 2;
    } else if (a == "--state" && hasValue) {
      state = QString::fromLocal8Bit(value());
    } else if (a == "--journal" && hasValue) {
      journal = QString::fromLocal8Bit(value());
    } else if (a == "--cashier-num" && hasValue) {
      if (!toInt(value(), options.cashierNum)) return usage(), 2;
    } else if (a == "--cashier-pass" && hasValue) {
      if (!toInt(value(), options.cashierPass)) return usage(), 2;
    } else if (a == "--com" && hasValue) {
      if (!toInt(value(), options.comPort)) return usage(), 2;
    } else {
      usage();
      return 2;
    }
  }

  auto model = std::make_shared<fiscal::RegisterModel>();
  QString error;
  if (!journal.isEmpty()) {
    if (!model->load(journal, &error)) {
      std::fprintf(stderr, "fiscal-emulator: %s\n", error.toLocal8Bit().constData());
      return 1;
    }
    std::fputs(model->tape().toUtf8().constData(), stdout);
    return 0;
  }
  if (!state.isEmpty()) {
    if (!model->load(state, &error)) {
      std::fprintf(stderr, "fiscal-emulator: %s\n", error.toLocal8Bit().constData());
      return 1;
    }
    model->setStateFile(state);
  }

  // SIGINT and SIGTERM end the service through a thread of their own (a signal handler may
  // not stop a server).
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  fiscal::ServiceEmulator emulator(model, options);
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    emulator.stop();
  });
  const bool ok = emulator.run(port, [](int p) {
    std::printf("fiscal-emulator: listening on 127.0.0.1:%d\n", p);
    std::fflush(stdout);
  });
  if (!ok) {
    std::fprintf(stderr, "fiscal-emulator: %s\n", emulator.error().toLocal8Bit().constData());
    pthread_kill(waiter.native_handle(), SIGTERM);
  }
  waiter.join();
  return ok ? 0 : 1;
}
