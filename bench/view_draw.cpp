// Frames of a 1,000,000-point sphere scan drawn by a view off-screen (800 x
// 600, read back into the picture the view paints): the display items'
// drawing beside a bare vertex-array loop over the same points, in the same
// context and framebuffer, with the same clearing and read-back. Frames per
// second are the figures, timed in the same run; their ratio is what counts. Mesa's
// software renderer draws on the calling thread (LP_NUM_THREADS=0 unless
// set otherwise), so that both figures hold on a loaded machine.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QWidget>

#include <cstdlib>
#include <memory>
#include <vector>

#include "AppHost.h"
#include "CQV_GL.h"
#include "CQV_StripeXYZGI.h"
#include "ConfigSettings.h"
#include "QuietStdout.h"
#include "SideBySide.h"
#include "SyntheticSphereScan.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A view window with its engine and the scan as display items, and the
// same points packed as float arrays for the baseline.
struct Scene {
  std::unique_ptr<QWidget> window;
  std::unique_ptr<CQV_GL> engine;
  std::vector<std::unique_ptr<CQV_StripeXYZGI>> items;
  std::vector<std::vector<float>> packed;
  CQV_Point center;
  long points = 0;
};

Scene& TheScene() {
  static Scene scene = [] {
    Scene s;
    ::setenv("LP_NUM_THREADS", "0", 0);
    platform::EnsureApplication();
    SetConfigSettingsDefaults(*GetConfigSettings());
    const synthetic::Sphere sphere{CQV_Point(0.0, 200.0, 0.0), 25.0};
    synthetic::SweepPlan plan;
    plan.rotate = false;
    plan.sweeps = 10;
    plan.linesPerSweep = 200;
    synthetic::ScanOptions options;
    options.pointsPerLine = 500;
    const CQV_Matrix mounting;
    for (const synthetic::ScanLine& line :
         synthetic::ScanSphere(sphere, mounting, synthetic::SweepPoses(sphere, mounting, plan), options)) {
      auto item = std::make_unique<CQV_StripeXYZGI>();
      std::vector<float> xyz;
      for (const CQV_Point& p : line.carrierPoints) {
        item->m_points.Add(std::make_unique<CQV_Point>(p));
        xyz.insert(xyz.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
      }
      s.points += item->m_points.GetSize();
      s.items.push_back(std::move(item));
      s.packed.push_back(std::move(xyz));
    }
    s.center = sphere.center;
    s.window = std::make_unique<QWidget>();
    s.window->resize(kWidth, kHeight);
    const synthetic::QuietStdout quiet;
    s.engine = CQV_GL::Create(s.window.get(), CQV_GL::targetOffscreen, true);
    if (s.engine) {
      s.engine->m_gradient = false;
      s.engine->m_waitCursor = false;
      s.engine->SetStandardView(CQV_GL::viewFront);
      s.engine->InitScene(kWidth, kHeight, 40.0f, false);
    }
    return s;
  }();
  return scene;
}

// The scan drawn by the display items.
void DrawItems(Scene& scene) {
  scene.engine->BeginScene(true, false);
  glDisable(GL_LIGHTING);
  glTranslated(-scene.center.x, -scene.center.y, -scene.center.z);
  for (const auto& item : scene.items) item->Draw();
  scene.engine->EndScene();
  benchmark::DoNotOptimize(scene.engine->GetFrame().constBits());
}

// The same frame with the points in ready float arrays, one glDrawArrays
// per line, and a bare read-back.
void DrawBare(Scene& scene, std::vector<unsigned char>& pixels) {
  scene.engine->MakeCurrent();
  glClearColor(0.1f, 0.1f, 0.4f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRotated(-90.0, 1.0, 0.0, 0.0);
  glTranslated(-scene.center.x, -scene.center.y, -scene.center.z);
  glDisable(GL_LIGHTING);
  glColor3f(0.94f, 0.06f, 0.06f);
  glEnableClientState(GL_VERTEX_ARRAY);
  for (const std::vector<float>& xyz : scene.packed) {
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(xyz.size() / 3));
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopMatrix();
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  benchmark::DoNotOptimize(pixels.data());
}

void BM_ViewDrawScan(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.engine || !scene.engine->MakeCurrent()) {
    state.SkipWithError(scene.engine ? "no OpenGL context" : CQV_GL::GetCreateError().c_str());
    return;
  }
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  bench::SideBySide figures;
  for (auto _ : state) {
    figures.Kit([&] { DrawItems(scene); });
    figures.Bare([&] { DrawBare(scene, pixels); });
  }
  state.counters["points"] = static_cast<double>(scene.points);
  figures.ReportThroughput(state, 1, "frames", bench::Goal{});
}
BENCHMARK(BM_ViewDrawScan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
