// The ground of the server benchmarks: a settings store of their own, the
// demo's world (calibration, simulated unit) and XeltoServer started as a
// child process, spoken to through the server tests' client.
#pragma once

#include <benchmark/benchmark.h>

#include "DemoWorld.h"
#include "PrivateSettingsStore.h"
#include "ServerTestSupport.h"
#include "XeltoCore.h"

#include <memory>
#include <optional>
#include <string>

namespace bench {

inline constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct ServedCore {
  PrivateSettingsStore settings;
  std::unique_ptr<DemoWorld> world;
  servertest::ServerProcess server;
  servertest::FrameClient client;

  // The world started, the server started and connected to; false with the
  // state told.
  bool Start(benchmark::State& state) {
    DemoOptions options;
    options.lines = 1000;
    world = std::make_unique<DemoWorld>(options);
    std::string error;
    if (!settings.IsReady() || !world->Start(error)) {
      state.SkipWithError(error.empty() ? "no settings store" : error.c_str());
      return false;
    }
    if (!server.Start({"Port0"}) || !client.Connect(server.Port())) {
      state.SkipWithError(("no server: " + server.Error()).c_str());
      return false;
    }
    return true;
  }

  // The core initialised on the world's counter machine (type 10) with its
  // calibration, and its acquisition set up at 60 lines/s with the identity
  // as the sensor's mounting; false with the state told.
  bool InitCore(benchmark::State& state) {
    FrameWriter init(QV_SOCKET_INITXELTO);
    init.U8(10).U32(0).Text(DemoWorld::kCalibrationName);
    FrameWriter setup(QV_SOCKET_INITACQUISITION);
    setup.U8(0).U8(60).F32(0.0f).Doubles(kIdentity, 16).U32(1);
    if (Succeeds(init) && Succeeds(setup)) return true;
    state.SkipWithError("the core did not start");
    return false;
  }

  // Answers the line asking for its pose with the identity.
  bool SendPose() {
    FrameWriter position(QV_SOCKET_SETMACHINEPOSITION, QV_REQUEST_SETPOSE_SIZE);
    position.Doubles(kIdentity, 16);
    return client.Send(position);
  }

 private:
  // The request was answered with success.
  bool Succeeds(FrameWriter& request) {
    const std::optional<servertest::Bytes> reply = client.Request(request, 60000);
    return reply && reply->size() > 1 && reply->at(1) == 1;
  }
};

}  // namespace bench
