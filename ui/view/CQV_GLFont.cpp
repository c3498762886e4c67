// CQV_GL: the bitmap font of the views (256 display lists, one per
// Windows-1252 character), its glyphs drawn once per process with QPainter.
#include <GL/gl.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <vector>

#include "CQV_GL.h"
#include "Text.h"

namespace {

// Pixel height of the font; each glyph bitmap is one ascent plus descent tall.
constexpr int kFontHeight = 18;
constexpr int kCharacters = 256;

// One glBitmap: rows bottom-up, each padded to a byte, the most significant
// bit leftmost.
struct Glyph {
  int width = 0;
  int height = 0;
  // Offset from the raster position to the bitmap's lower-left corner: xOrigin undoes the left
  // margin, yOrigin lifts by the descent so the baseline sits on the raster position.
  float xOrigin = 0.0f;
  float yOrigin = 0.0f;
  // The raster advance after the glyph, kept also for glyphs with no pixels.
  float advance = 0.0f;
  std::vector<GLubyte> bits;
};

Glyph DrawGlyph(const QFont& font, const QFontMetrics& metrics, QChar character) {
  Glyph glyph;
  glyph.advance = static_cast<float>(metrics.horizontalAdvance(character));
  const QRect bounds = metrics.boundingRect(character);
  // A character with empty bounds, such as the space, keeps only its advance, with width 0 and no
  // bits.
  if (bounds.isEmpty()) return glyph;
  // One pixel of margin on each side keeps antialiased edges; bounds left 1, width 8 give left 0
  // and width 10.
  const int left = bounds.left() - 1;
  glyph.width = bounds.width() + 2;
  glyph.height = metrics.ascent() + metrics.descent();
  glyph.xOrigin = static_cast<float>(-left);
  glyph.yOrigin = static_cast<float>(metrics.descent());
  QImage image(glyph.width, glyph.height, QImage::Format_Grayscale8);
  image.fill(0);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(-left, metrics.ascent(), QString(character));
  painter.end();
  // Rows are padded to whole bytes: a width of 10 takes 2 bytes per row.
  const int rowBytes = (glyph.width + 7) / 8;
  glyph.bits.assign(static_cast<std::size_t>(rowBytes * glyph.height), 0);
  for (int y = 0; y < glyph.height; ++y) {
    // Image rows run top-down and glBitmap rows bottom-up, hence the flipped row index.
    const uchar* line = image.constScanLine(glyph.height - 1 - y);
    GLubyte* row = &glyph.bits[static_cast<std::size_t>(y * rowBytes)];
    for (int x = 0; x < glyph.width; ++x) {
      // A grey above 127 sets the bit; pixel x goes to byte x / 8 at bit 7 - x % 8, the order
      // LSB_FIRST false reads.
      if (line[x] > 127) row[x / 8] |= static_cast<GLubyte>(0x80 >> (x % 8));
    }
  }
  return glyph;
}

// The glyphs of the process's font, Verdana 18 pixels high (or the
// nearest face the system has), made on first use.
const std::vector<Glyph>& FontGlyphs() {
  static const std::vector<Glyph> glyphs = [] {
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(kFontHeight);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics metrics(font);
    std::vector<Glyph> all(kCharacters);
    // Codes below 32 stay empty glyphs, so their lists draw nothing and do not advance.
    for (int code = 32; code < kCharacters; ++code) {
      const char byte = static_cast<char>(code);
      const std::wstring wide = platform::Cp1252ToWide(std::string_view(&byte, 1));
      // Only bytes that convert to exactly one wide character get a glyph.
      if (wide.size() == 1) all[static_cast<std::size_t>(code)] = DrawGlyph(font, metrics, QChar(wide[0]));
    }
    return all;
  }();
  return glyphs;
}

}  // namespace

void CQV_GL::CreateFontLists() {
  // QPainter text needs a Qt GUI application, and the lists need a current context.
  if (!qGuiApp || !MakeCurrent()) return;
  const std::vector<Glyph>& glyphs = FontGlyphs();
  m_fontBase = glGenLists(kCharacters);
  // glGenLists returns 0 on failure; m_fontBase then stays 0 and DrawText does nothing.
  if (!m_fontBase) return;
  // The pixel store is set for byte-packed rows and restored afterwards, so other pixel transfers
  // are unaffected.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  for (int code = 0; code < kCharacters; ++code) {
    const Glyph& glyph = glyphs[static_cast<std::size_t>(code)];
    glNewList(m_fontBase + static_cast<GLuint>(code), GL_COMPILE);
    glBitmap(glyph.width, glyph.height, glyph.xOrigin, glyph.yOrigin, glyph.advance, 0.0f,
             glyph.bits.empty() ? nullptr : glyph.bits.data());
    glEndList();
  }
  glPopClientAttrib();
}

void CQV_GL::DrawText(const char* text) {
  if (!text || !m_fontBase || !MakeCurrent()) return;
  glPushAttrib(GL_LIST_BIT);
  // Each byte of the text selects list m_fontBase + byte; the pop restores the previous list base.
  glListBase(m_fontBase);
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}
