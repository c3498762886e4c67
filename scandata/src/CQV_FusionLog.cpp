// CQV_Fusion's set-up report ("Fusion.log", appended in the current folder
// when DEBUG_MODE is 1). The report's texts are French.
#include <fstream>

#include "FusionInternals.h"
#include "StringTable.h"
#include "Text.h"

using namespace fusion;

namespace {

// Builds a French-language text report of a CQV_Fusion's set-up and appends it as UTF-8 to the
// file named by kLogFileName. Report gathers the text in one wide string: its call operator
// formats with platform::FormatMessage and appends the result, while Point and PointPair print one
// point or the two cameras' points as (u, v). AxisText and ModelText turn the axis and model
// values into whole label lines. WriteReport draws on three sources: m_settings for the constants,
// the object's members for the boxes, coefficients, map sizes and angles, and the SetupReport it
// is given for the measured fields, centres and lines. It writes every section into one Report in
// a fixed order and opens the file only once the whole text is built.
class Report {
 public:
  template <typename... Args>
  void operator()(const wchar_t* format, const Args&... args) {
    // Every call appends to the same buffer, and nothing reaches the file until WriteReport has
    // finished building the text.
    m_text += platform::FormatMessage(format, args...);
  }
  // Ends no line, so the caller adds its own separator or newline.
  void Point(const FusionPoint& p) { (*this)(L"(%lf, %lf)", p.u, p.v); }
  // Prints the first camera's point, three tabs and the second camera's point, then ends the line,
  // so the two cameras stay in side-by-side columns.
  void PointPair(const FusionPoint& first, const FusionPoint& second) {
    Point(first);
    (*this)(L"\t\t\t");
    Point(second);
    (*this)(L"\n");
  }
  const std::wstring& Text() const { return m_text; }

 private:
  std::wstring m_text;
};

// Returns the whole label line with its newline. An axis outside the four cases yields only a
// newline, so the line begun by "Axe Objet vers capteur : " still ends.
const wchar_t* AxisText(CQV_Fusion::Axis axis) {
  switch (axis) {
    case CQV_Fusion::axisUIncreasing: return L"U Croissant\n";
    case CQV_Fusion::axisUDecreasing: return L"U D\u00e9croissant\n";
    case CQV_Fusion::axisVIncreasing: return L"V Croissant\n";
    case CQV_Fusion::axisVDecreasing: return L"V D\u00e9croissant\n";
  }
  return L"\n";
}

// Unlike AxisText, any model other than the two listed is reported as unknown instead of being
// left blank.
const wchar_t* ModelText(CQV_Fusion::Model model) {
  switch (model) {
    case CQV_Fusion::modelNDSA: return L"Modele NDSA\n";
    case CQV_Fusion::modelNDSB: return L"Modele NDSB\n";
    default: return L"Modele Inconnu !!\n";
  }
}

}  // namespace

void CQV_Fusion::WriteReport(const SetupReport& r) const {
  const FusionSettings& s = m_settings;
  Report out;
  // This call and the next together make the single separator line that opens a session.
  out(L"--------------------------------------------------------");
  out(L" Nouvelle session --------------------------------------------------------\n");
  out(L"- Constantes diverses\n");
  // Index 0 of each two-element setting belongs to NDSA and index 1 to NDSB.
  out(L"Distance source NDSA : %lf\nDistance source NDSB : %lf\n", s.sourceDistance[0], s.sourceDistance[1]);
  out(L"Largeur fond de champ NDSA : %lf\nLargeur fond de champ NDSB : %lf\n", s.bottomWidth[0], s.bottomWidth[1]);
  out(L"Tolerance fond de champ : %lf\n", s.bottomTolerance);
  // A sourceMode of 0 means sampling from the laser source. Any other value means sampling from
  // the mean convergence point of the two cameras' constant-row lines.
  out(s.sourceMode == 0 ? L"Echantillonnage depuis la source laser\n"
                        : L"Echantillonnage depuis pt de concours des droites Lig=Const (moy des 2 cams)\n");
  out(ModelText(m_model));
  out(L"Largeur fond de champ mesuree : %lf\n", r.farWidth);
  out(L"Axe Objet vers capteur : ");
  out(AxisText(m_axis));

  out(L"- Camera 1\t\t\t\t\t\t- Camera2\n");
  out(L"Lignes : %lf a %lf\t\t\t\tLignes : %lf a %lf\n", m_box[0].firstRow, m_box[0].lastRow, m_box[1].firstRow,
      m_box[1].lastRow);
  out(L"Colonnes : %lf a %lf\t\t\t\tColonnes : %lf a %lf\n", m_box[0].firstColumn, m_box[0].lastColumn,
      m_box[1].firstColumn, m_box[1].lastColumn);
  // Prints each camera's eight coefficients a0 to a7 side by side, in exponent form with 12 digits
  // after the point.
  for (int k = 0; k < 8; ++k) out(L"a%d = %.12e\t\t\ta%d = %.12e\n", k, m_coefficients[0][k], k, m_coefficients[1][k]);

  out(L"\nChamps UV\n");
  // Prints the four field corners, with one pair of cameras on each line.
  for (std::size_t k = 0; k < 4; ++k) out.PointPair(r.fields[0][k], r.fields[1][k]);
  out(L"\nCentre du champs\n");
  out.PointPair(r.centres[0], r.centres[1]);
  // The common centre is printed on a line of its own, which the leading newline of the next call
  // ends.
  out.Point(r.commonCentre);
  out(L"\n\nCentre intersection\n");
  // A compression below 100 is shown with its percentage, while 100 or more counts as not
  // compressed.
  if (s.compressPercent < 100.0) {
    out(L"(Comprim\u00e9e \u00e0 %lf pourcent)\n", s.compressPercent);
  } else {
    out(L"(non comprim\u00e9e..)\n");
  }
  // Puts each corner of the common area on its own line.
  for (const FusionPoint& corner : m_common) {
    out.Point(corner);
    out(L"\n");
  }

  out(L"\nBoite CL correspondante\n");
  // A to D label the four image corners, and imageCorners[camera][k] holds the row (L) first and
  // then the column (C).
  static const wchar_t* const kNames[] = {L"A", L"B", L"C", L"D"};
  for (std::size_t k = 0; k < 4; ++k)
    out(L"%s : L = %lf C = %lf\t\t\t%s : L = %lf C = %lf\n", kNames[k], r.imageCorners[0][k][0],
        r.imageCorners[0][k][1], kNames[k], r.imageCorners[1][k][0], r.imageCorners[1][k][1]);

  out(L"\nDroite Lig=Cste : (b1.L+b2).V - (b3.L+b4).U = (b5.L+b6)\n");
  // Reads b[1] to b[6] so the numbering matches the equation printed above, and b[0] is not
  // printed.
  for (int k = 1; k <= 6; ++k) out(L"b%d = %.12e\t\t\tb%d = %.12e\n", k, r.rowLines[0].b[k], k, r.rowLines[1].b[k]);
  // When no mean convergence point exists, the distance is reported as 0.
  const double convergenceDistance = r.meanConvergence ? Distance(*r.meanConvergence, r.commonCentre) : 0.0;
  out(L"\nPoint Coucourant des droites Lig=Constante \u00e0 %lf du centre\n", convergenceDistance);
  // A line with no convergence point still gets its newline, so each camera keeps a line of its
  // own.
  for (const RowLine& line : r.rowLines) {
    if (line.convergence) out.Point(*line.convergence);
    out(L"\n");
  }
  out(L"\nPoint source laser ");
  out.Point(r.source);
  out(L" \u00e0 %lf du centre\n", Distance(r.source, r.commonCentre));
  out(L"\nL'angle de tri/echantillonnage varie\n");
  // The sampling angle runs from m_angleOffset to m_angleOffset + m_tMax and is given in radians
  // and in degrees (times 180/kPi). For example, an offset of 0.5 and m_tMax of 1.0 give 0.5 to
  // 1.5 radians, about 28.65 to 85.94 degrees.
  out(L"de %lf a %lf radians (%lf a %lf degres)\n", m_angleOffset, m_angleOffset + m_tMax,
      m_angleOffset * 180.0 / kPi, (m_angleOffset + m_tMax) * 180.0 / kPi);
  out(L"\nAngle du trapeze\n");
  for (std::size_t camera = 0; camera < 2; ++camera) {
    const std::array<FusionPoint, 4>& f = r.fields[camera];
    // This is the angle between the top edge (corner 0 to 1) and the bottom edge (corner 3 to 2).
    // atan2 of their Cross and Dot gives it in degrees within (-180, 180], so edges that point the
    // same way give 0.
    const FusionPoint top = f[1] - f[0];
    const FusionPoint bottom = f[2] - f[3];
    out(L"Camera %d : %lf degres\n", static_cast<int>(camera + 1),
        std::atan2(Cross(top, bottom), Dot(top, bottom)) * 180.0 / kPi);
  }
  out(L"\nAngle entre deux lignes video, au centre du champ :\n");
  out(L"%.12lf\t\t\t%.12lf\t\t\tmoyenne %.12lf\n", r.videoLineAngles[0], r.videoLineAngles[1], m_videoLineAngle);
  // The 1 and 6 that come before m_parasiteCos fill the width and precision asterisks of its
  // conversion.
  out(L"Angle Parasite : %lf (Cos = % *.*lf)\n", s.parasiteAngle, 1, 6, m_parasiteCos);

  out(L" ******** SECTION NAPPE ******** \n");
  out(L" * E = f(R,T)          * \n");
  out(L"Rayon : \n");
  // m_mapU is the map's size along the radius and m_mapV its size along theta, and each is
  // followed by its step and range.
  out(L"Taille de la nappe : %d\n", m_mapU);
  out(L"Pas de decoupage : %lf car Rmin = %lf et Rmax = %lf\n", m_radiusStep, m_rMin, m_rMax);
  out(L"Theta : \n");
  out(L"Taille de la nappe: %d\n", m_mapV);
  out(L"Pas de decoupage : %lf car Tmin = %lf et Tmax = %lf\n", m_angleStep, m_tMin, m_tMax);
  out(L"Valeur du seuil d'entree dans la nappe : %lf\n", m_gapLimit);
  out(s.cleanMode ? L"Mode clean active\n" : L"Mode clean desactive\n");

  // Binary append mode lets each session add to the file and writes the UTF-8 bytes unchanged,
  // with no newline translation.
  std::ofstream log(kLogFileName, std::ios::binary | std::ios::app);
  log << platform::WideToUtf8(out.Text());
}
