/*
 * Makes and drives one view's off-screen OpenGL context through EGL. ProcessDisplay opens the
 * display once per process. Create picks a configuration with SetupPixelFormat over
 * EglPixelFormats, then either takes a matching context from ContextPool or makes a new one and
 * saves its initial attribute state. EnsureFramebuffer builds a colour and depth framebuffer
 * object that drawing goes to, and ReadImage copies it into a QImage top row first. The destructor
 * deletes the framebuffer and hands the context to the pool, or destroys it when the pool refuses;
 * every GL call here needs the context current, which MakeCurrent provides.
 */
#include "OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "ConfigSettings.h"
#include "PixelFormat.h"
#include "ViewTrace.h"

namespace {

// The display of the process: opened on first use, kept to the end.
struct Display {
  // EGL_NO_DISPLAY when opening failed; error then holds the reason that every Create reports.
  EGLDisplay display = EGL_NO_DISPLAY;
  std::string error;
};

// Initializes a display handle, passing EGL_NO_DISPLAY through and also answering it when
// eglInitialize fails; the version numbers are not used.
EGLDisplay TryInitialize(EGLDisplay display) {
  if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0;
  return eglInitialize(display, &major, &minor) ? display : EGL_NO_DISPLAY;
}

const Display& ProcessDisplay() {
  // The lambda runs once, at the first call, so the platform probing and any failure stay fixed
  // for the rest of the process.
  static const Display display = [] {
    Display d;
    // Querying EGL_NO_DISPLAY yields the client extension list; a null answer becomes an empty
    // string, so the search below finds nothing.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const std::string extensions = clientExtensions ? clientExtensions : "";
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The surfaceless Mesa platform is tried only when both the entry point and the extension are
    // present; otherwise, or when its display cannot be initialized, the default display is tried.
    if (getPlatformDisplay && extensions.find("EGL_MESA_platform_surfaceless") != std::string::npos) {
      d.display = TryInitialize(getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
    }
    if (d.display == EGL_NO_DISPLAY) d.display = TryInitialize(eglGetDisplay(EGL_DEFAULT_DISPLAY));
    if (d.display == EGL_NO_DISPLAY) {
      d.error = "no EGL display (is Mesa installed?), EGL error " + std::to_string(eglGetError());
    } else if (!eglBindAPI(EGL_OPENGL_API)) {
      d.error = "the EGL display offers no desktop OpenGL";
      d.display = EGL_NO_DISPLAY;
    }
    return d;
  }();
  return display;
}

// The framebuffer-object entry points (OpenGL 3.0), looked up once.
struct FramebufferApi {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

  // True only when all nine entry points resolved; Create refuses a new context otherwise, since
  // EnsureFramebuffer and DeleteFramebuffer call them without checking.
  bool IsComplete() const {
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers && deleteRenderbuffers &&
           bindRenderbuffer && renderbufferStorage && framebufferRenderbuffer && checkFramebufferStatus;
  }
};

template <typename F>
void Lookup(F& function, const char* name) {
  // eglGetProcAddress returns an untyped function pointer, cast to the exact type of the member
  // passed in.
  function = reinterpret_cast<F>(eglGetProcAddress(name));
}

const FramebufferApi& Framebuffers() {
  // Resolved once, at the first call; Create makes that call with its new context already current.
  static const FramebufferApi api = [] {
    FramebufferApi a;
    Lookup(a.genFramebuffers, "glGenFramebuffers");
    Lookup(a.deleteFramebuffers, "glDeleteFramebuffers");
    Lookup(a.bindFramebuffer, "glBindFramebuffer");
    Lookup(a.genRenderbuffers, "glGenRenderbuffers");
    Lookup(a.deleteRenderbuffers, "glDeleteRenderbuffers");
    Lookup(a.bindRenderbuffer, "glBindRenderbuffer");
    Lookup(a.renderbufferStorage, "glRenderbufferStorage");
    Lookup(a.framebufferRenderbuffer, "glFramebufferRenderbuffer");
    Lookup(a.checkFramebufferStatus, "glCheckFramebufferStatus");
    return a;
  }();
  return api;
}

// The current context offers the extension (a whole word of the list).
bool HasExtension(const char* name) {
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // Without a current context the list is null, and the extension counts as absent.
  if (list == nullptr) return false;
  // Both the list and the name are padded with spaces so only whole words match: GL_X is not found
  // in "GL_X_more GL_Y", whose padded form holds " GL_X_more " but not " GL_X ".
  const std::string extensions = std::string(" ") + list + " ";
  return extensions.find(std::string(" ") + name + " ") != std::string::npos;
}

// The EGL configurations as pixel formats, numbered from 1 in the order the
// display lists them.
class EglPixelFormats : public PixelFormatSource {
 public:
  // The first eglGetConfigs asks only for the count, and the second fills the vector and may
  // report fewer; a failed second call leaves the list empty, so Count answers 0.
  explicit EglPixelFormats(EGLDisplay display) : m_display(display) {
    EGLint count = 0;
    if (eglGetConfigs(display, nullptr, 0, &count) && count > 0) {
      m_configs.resize(static_cast<std::size_t>(count));
      if (!eglGetConfigs(display, m_configs.data(), count, &count)) count = 0;
      m_configs.resize(static_cast<std::size_t>(count));
    }
  }

  int Count() override { return static_cast<int>(m_configs.size()); }

  // False for n outside 1..Count; otherwise EGL attributes are mapped onto a fresh descriptor, so
  // fields not set below (shifts, accumulation, layer) keep their defaults.
  bool Describe(int n, PixelFormatDescriptor& out) override {
    if (n < 1 || n > Count()) return false;
    const EGLConfig config = m_configs[static_cast<std::size_t>(n - 1)];
    const auto attribute = [&](EGLint name) {
      EGLint value = 0;
      // A failed attribute query leaves 0, which reads as the feature being absent.
      eglGetConfigAttrib(m_display, config, name, &value);
      return value;
    };
    using PFD = PixelFormatDescriptor;
    out = PFD{};
    const EGLint surfaces = attribute(EGL_SURFACE_TYPE);
    // A window-capable config is also reported as double-buffered.
    if (surfaces & EGL_WINDOW_BIT) out.flags |= PFD::drawToWindow | PFD::doubleBuffer;
    if (surfaces & EGL_PIXMAP_BIT) out.flags |= PFD::drawToBitmap;
    if (attribute(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) out.flags |= PFD::supportOpenGL;
    // Any colour buffer type other than RGB is reported as colour-index.
    out.pixelType = attribute(EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER ? PFD::typeRgba : PFD::typeColorIndex;
    out.redBits = static_cast<std::uint8_t>(attribute(EGL_RED_SIZE));
    out.greenBits = static_cast<std::uint8_t>(attribute(EGL_GREEN_SIZE));
    out.blueBits = static_cast<std::uint8_t>(attribute(EGL_BLUE_SIZE));
    out.alphaBits = static_cast<std::uint8_t>(attribute(EGL_ALPHA_SIZE));
    // colorBits excludes alpha: an 8-8-8-8 config gives 24.
    out.colorBits = static_cast<std::uint8_t>(out.redBits + out.greenBits + out.blueBits);
    out.depthBits = static_cast<std::uint8_t>(attribute(EGL_DEPTH_SIZE));
    out.stencilBits = static_cast<std::uint8_t>(attribute(EGL_STENCIL_SIZE));
    return true;
  }

  int Choose(const PixelFormatDescriptor& request) override {
    // EGL size attributes are minimums and eglChooseConfig lists the best matches first, so one
    // result is enough; depth asks only for some depth buffer, whatever depthBits the request
    // holds.
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_SURFACE_TYPE, 0,  // rendering goes to a framebuffer object
                             EGL_RED_SIZE, request.redBits,
                             EGL_GREEN_SIZE, request.greenBits,
                             EGL_BLUE_SIZE, request.blueBits,
                             EGL_DEPTH_SIZE, request.depthBits ? 1 : 0,
                             EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(m_display, wanted, &config, 1, &found) || found < 1) return 0;
    // The chosen handle is mapped back to its 1-based position; a handle not in the list answers
    // 0, as does no match.
    for (std::size_t i = 0; i < m_configs.size(); ++i) {
      if (m_configs[i] == config) return static_cast<int>(i) + 1;
    }
    return 0;
  }

  bool Set(int n) override {
    PixelFormatDescriptor format;
    // Only describable configs that render OpenGL are accepted; the stored config is what
    // GetChosen hands to Create, and it stays null until a Set succeeds.
    if (!Describe(n, format) || !(format.flags & PixelFormatDescriptor::supportOpenGL)) return false;
    m_chosen = m_configs[static_cast<std::size_t>(n - 1)];
    return true;
  }

  EGLConfig GetChosen() const { return m_chosen; }

 private:
  EGLDisplay m_display;
  std::vector<EGLConfig> m_configs;
  EGLConfig m_chosen = nullptr;
};

// Contexts of views that closed, kept for the next views of the same
// configuration: a software renderer takes long to make a context (a view
// opens with each positioning or scanning window). A context is kept in the
// state it was made in: its attributes were saved on the attribute stacks
// when it was made and are restored when it is kept, its matrices reset;
// the views delete the objects they make (framebuffer, font lists).
class ContextPool {
 public:
  // At most this many contexts wait in the pool; beyond that, the destructor destroys them.
  static constexpr std::size_t kMaxKept = 4;

  // A kept context of that configuration, current, or null.
  static EGLContext Take(EGLConfig config) {
    std::vector<Kept>& kept = Kept::All();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if (it->config != config) continue;
      const EGLContext context = it->context;
      kept.erase(it);
      // The entry is erased before the context is made current, so one that cannot be made current
      // is destroyed rather than offered again.
      if (eglMakeCurrent(ProcessDisplay().display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return context;
      eglDestroyContext(ProcessDisplay().display, context);
      return nullptr;
    }
    return nullptr;
  }

  // Saves the state of a context just made, current: what Keep restores.
  static void SaveInitialState() {
    // Each call pushes one level on both stacks; OnlyTheInitialStateSaved expects exactly this one
    // level.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  }

  // Keeps the current context, put back in the state it was made in; false
  // (nothing kept) when the pool is full or the state cannot be put back
  // (a view left attributes on the stacks, or a render mode on).
  static bool Keep(EGLContext context, EGLConfig config) {
    std::vector<Kept>& kept = Kept::All();
    // A full pool, an extra pushed level or a render mode other than GL_RENDER refuses, and the
    // caller then destroys the context.
    if (kept.size() >= kMaxKept || !OnlyTheInitialStateSaved()) return false;
    // Popping restores the state saved when the context was made; pushing it again leaves one
    // saved level for the next Keep.
    glPopClientAttrib();
    glPopAttrib();
    SaveInitialState();
    // The attribute stacks do not hold matrix contents, so each matrix is reset; GL_MODELVIEW
    // comes last so it is left as the matrix mode, as in a fresh context.
    for (const GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
      glMatrixMode(mode);
      glLoadIdentity();
    }
    kept.push_back({context, config});
    return true;
  }

 private:
  static bool OnlyTheInitialStateSaved() {
    GLint attributes = 0, clientAttributes = 0, renderMode = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attributes);
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &clientAttributes);
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    // Depth 1 on both stacks is exactly the level SaveInitialState pushed; select or feedback mode
    // fails the check.
    return attributes == 1 && clientAttributes == 1 && renderMode == GL_RENDER;
  }

  struct Kept {
    EGLContext context;
    EGLConfig config;
    // Kept to the end of the process, as the display.
    static std::vector<Kept>& All() {
      // The vector is allocated and never deleted, so no destructor runs for it at process exit.
      static std::vector<Kept>* all = new std::vector<Kept>;
      return *all;
    }
  };
};

}  // namespace

OffscreenContext::~OffscreenContext() {
  // Nothing to release when Create never made a context.
  if (!m_context) return;
  const EGLDisplay display = ProcessDisplay().display;
  // Framebuffer deletion and Keep issue GL calls on the current context, so it must be current
  // first; when it cannot be, it is destroyed.
  const bool current = MakeCurrent();
  if (current) DeleteFramebuffer();
  const bool kept = current && ContextPool::Keep(static_cast<EGLContext>(m_context), static_cast<EGLConfig>(m_config));
  // The context is released from the thread either way: a kept one waits, not current, until Take,
  // and one that is not current is destroyed without deferral.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (!kept) eglDestroyContext(display, static_cast<EGLContext>(m_context));
}

// Records and traces the reason, and answers false so callers can return its result directly.
bool OffscreenContext::Fail(const std::string& reason) {
  m_error = reason;
  ViewTrace(L"%s\n", reason);
  return false;
}

bool OffscreenContext::Create(bool offscreenTarget) {
  const Display& display = ProcessDisplay();
  if (display.display == EGL_NO_DISPLAY) return Fail(display.error);
  EglPixelFormats formats(display.display);
  const CQV_ConfigSettings& settings = *GetConfigSettings();
  // SetupPixelFormat ends by calling formats.Set, which stores the config that GetChosen answers
  // next.
  const auto format = SetupPixelFormat(formats, PixelFormatRequest(offscreenTarget, 32), settings.glBitmapMode,
                                       settings.glForcePixel, [](const std::wstring& line) { ViewTrace(L"%s", line); });
  if (!format) return Fail("no OpenGL pixel format could be set");
  m_config = formats.GetChosen();
  // eglCreateContext makes a context of the API bound on the calling thread, and that binding is
  // per-thread EGL state, so it is bound again here.
  eglBindAPI(EGL_OPENGL_API);
  // A pooled context comes back current, with its initial state saved and framebuffer objects
  // checked when it was made, so only the extension flag is read again.
  if ((m_context = ContextPool::Take(static_cast<EGLConfig>(m_config)))) {
    m_packInvert = HasExtension("GL_MESA_pack_invert");
    return true;
  }
  // The compatibility profile keeps the fixed-function calls the pool relies on (attribute stacks,
  // matrix modes).
  const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
  m_context = eglCreateContext(display.display, static_cast<EGLConfig>(m_config), EGL_NO_CONTEXT, attributes);
  if (!m_context) return Fail("no OpenGL context, EGL error " + std::to_string(eglGetError()));
  // The context is made current without any surface; on failure it is destroyed and m_context is
  // left null, so IsValid answers false.
  if (!MakeCurrent()) {
    eglDestroyContext(display.display, static_cast<EGLContext>(m_context));
    m_context = nullptr;
    return Fail("the OpenGL context cannot be made current without a surface");
  }
  m_packInvert = HasExtension("GL_MESA_pack_invert");
  if (!Framebuffers().IsComplete()) {
    // Released before it is destroyed, as in the destructor.
    eglMakeCurrent(display.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display.display, static_cast<EGLContext>(m_context));
    m_context = nullptr;
    return Fail("the OpenGL driver offers no framebuffer objects");
  }
  // The state is saved only on this fresh path; Keep restores it later.
  ContextPool::SaveInitialState();
  return true;
}

bool OffscreenContext::MakeCurrent() {
  if (!m_context) return false;
  if (IsCurrent()) return true;
  const EGLDisplay display = ProcessDisplay().display;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_context))) return false;
  // After a switch the view's framebuffer, if any, is bound so drawing lands in it rather than in
  // the default framebuffer.
  if (m_framebuffer) Framebuffers().bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  return true;
}

// Compares with the context current on the calling thread.
bool OffscreenContext::IsCurrent() const { return m_context && eglGetCurrentContext() == m_context; }

bool OffscreenContext::EnsureFramebuffer(int width, int height) {
  // Non-positive sizes fail without touching an existing framebuffer.
  if (!MakeCurrent() || width <= 0 || height <= 0) return false;
  // The same size reuses the objects: 640 x 480 asked again returns at once, while 800 x 600
  // rebuilds them.
  if (m_framebuffer && width == m_width && height == m_height) return true;
  DeleteFramebuffer();
  const FramebufferApi& fb = Framebuffers();
  fb.genFramebuffers(1, &m_framebuffer);
  fb.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  fb.genRenderbuffers(1, &m_colorBuffer);
  fb.bindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
  // Colour is RGBA8, which ReadImage reads as 32-bit pixels; depth is 24-bit.
  fb.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
  fb.genRenderbuffers(1, &m_depthBuffer);
  fb.bindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
  fb.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
  // An incomplete framebuffer is deleted, leaving binding and size at 0, so HasFramebuffer answers
  // false.
  if (fb.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    DeleteFramebuffer();
    return Fail("no framebuffer of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  // The size is recorded only on success, and ReadImage reads exactly this area.
  m_width = width;
  m_height = height;
  return true;
}

void OffscreenContext::DeleteFramebuffer() {
  // Nothing to do when no object exists; callers must have the context current.
  if (!m_framebuffer && !m_colorBuffer && !m_depthBuffer) return;
  const FramebufferApi& fb = Framebuffers();
  // The default framebuffer is bound first, so no binding refers to a deleted object.
  fb.bindFramebuffer(GL_FRAMEBUFFER, 0);
  if (m_framebuffer) fb.deleteFramebuffers(1, &m_framebuffer);
  if (m_colorBuffer) fb.deleteRenderbuffers(1, &m_colorBuffer);
  if (m_depthBuffer) fb.deleteRenderbuffers(1, &m_depthBuffer);
  m_framebuffer = m_colorBuffer = m_depthBuffer = 0;
  // A zero size makes the next EnsureFramebuffer rebuild.
  m_width = m_height = 0;
}

QImage OffscreenContext::ReadImage(QImage image) {
  // No framebuffer, or no current context, yields a null image.
  if (!m_framebuffer || !MakeCurrent()) return {};
  // 0xffRRGGBB words, the form the window system's backing stores paint
  // without converting them.
  if (image.size() != QSize(m_width, m_height) || image.format() != QImage::Format_RGB32 || !image.isDetached())
    image = QImage(m_width, m_height, QImage::Format_RGB32);
  // Alignment 4 and row length 0 pack rows tightly at width x 4 bytes, matching a 32-bit QImage's
  // scanlines: width 3 gives 12 bytes on both sides.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // OpenGL's rows run bottom-up: Mesa's pack inversion hands them over top
  // row first in the same copy; elsewhere the image is mirrored afterwards.
  if (m_packInvert) glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
  // BGRA with the reversed 8-8-8-8 type stores each pixel as one native word with alpha in the
  // high byte and then red, green, blue, the word layout of Format_RGB32.
  glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.bits());
  // mirrored() flips vertically by default, turning bottom-up rows into top row first.
  if (!m_packInvert) return std::move(image).mirrored();
  // Pack state belongs to the context, so inversion is switched off again for other reads on it.
  glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
  return image;
}
