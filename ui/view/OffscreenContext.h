// The OpenGL context of one view engine: a compatibility-profile context
// made through EGL (the surfaceless Mesa platform, else the default
// display), current without any surface, rendering into a framebuffer
// object whose pixels are read back into a QImage. Works with no window
// system at all. The context of a view that closes is kept, in the state it
// was made in, for the next view (a few at most). GUI thread only.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

class OffscreenContext {
 public:
  OffscreenContext() = default;
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;
  ~OffscreenContext();

  // Opens the display (once per process), chooses a configuration through
  // SetupPixelFormat with the settings record's glBitmapMode and
  // glForcePixel, makes the context and makes it current. False, with the
  // reason in GetError, when any step fails.
  bool Create(bool offscreenTarget);
  bool IsValid() const { return m_context != nullptr; }
  const std::string& GetError() const { return m_error; }

  bool MakeCurrent();
  bool IsCurrent() const;
  // A framebuffer of this size bound for drawing (made again when the size
  // changes); false when it cannot be made (the view then stays blank).
  bool EnsureFramebuffer(int width, int height);
  bool HasFramebuffer() const { return m_framebuffer != 0; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // The framebuffer's pixels, top row first, in `image` when it is an
  // image of this size that nothing else shares (no new pixel buffer for
  // every frame); a null image without a framebuffer.
  QImage ReadImage(QImage image = {});

 private:
  void DeleteFramebuffer();
  bool Fail(const std::string& reason);

  void* m_context = nullptr;  // EGLContext
  void* m_config = nullptr;   // EGLConfig
  unsigned m_framebuffer = 0;
  unsigned m_colorBuffer = 0;
  unsigned m_depthBuffer = 0;
  int m_width = 0;
  int m_height = 0;
  bool m_packInvert = false;  // GL_MESA_pack_invert: rows read top row first
  std::string m_error;
};
