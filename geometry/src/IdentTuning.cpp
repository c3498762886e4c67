/*
 * Loads the identification's tuning values into one process-wide IdentTuning returned by
 * IdentTuningValues. The values come from an INI file in the hardware folder, in the section that
 * the calibration model maps to. Each key in kKeys is bound to a member pointer, so reading and
 * tracing walk the same table. LoadIdentTuning leaves the earlier values untouched when the model
 * has no section or the section lacks MINDATA, and traces them either way. ReadIdentMaxLaserLine
 * reads its one key directly, with its own default.
 */
#include "IdentTuning.h"

#include <optional>

#include "CQV_IniFile.h"
#include "Files.h"
#include "IdentTrace.h"
#include "Text.h"

namespace {

constexpr char kFileName[] = "QV_Ident.ini";
// The MAXLASERLINE of a section that does not give one.
constexpr double kDefaultMaxLaserLine = 400.0;

struct TuningKey {
  const wchar_t* name;
  double IdentTuning::*value;
};

// The keys of the file, in the order they are read.
constexpr TuningKey kKeys[] = {
    {L"MINDATA", &IdentTuning::MINDATA},
    {L"MAXTOL", &IdentTuning::MAXTOL},
    {L"NMAXITERA", &IdentTuning::NMAXITERA},
    {L"RMAX", &IdentTuning::RMAX},
    {L"RMIN", &IdentTuning::RMIN},
    {L"MAXLASERLINE", &IdentTuning::MAXLASERLINE},
    {L"CRITERE_R", &IdentTuning::CRITERE_R},
    {L"CRITERE_dT", &IdentTuning::CRITERE_dT},
    {L"CRITERE_aT", &IdentTuning::CRITERE_aT},
    {L"CRITERE_dR", &IdentTuning::CRITERE_dR},
    {L"CRITERE_aR", &IdentTuning::CRITERE_aR},
    {L"CRITERE_sa", &IdentTuning::CRITERE_sa},
    {L"CRITERE_ct", &IdentTuning::CRITERE_ct},
    {L"CRITERE_er", &IdentTuning::CRITERE_er},
    {L"CRITERE_cut", &IdentTuning::CRITERE_cut},
};

struct ModelSection {
  const wchar_t* model;
  const wchar_t* section;
};

constexpr ModelSection kSections[] = {
    {L"Tavrel RQA", L"XELTO_CALIBRATION_RQA"},
    {L"Tavrel RQB", L"XELTO_CALIBRATION_RQB"},
    {L"Tavrel RQC", L"XELTO_CALIBRATION_RQC"},
};

// The file in the hardware folder (the current folder when none is set).
std::string TuningFilePath(const std::string& folder) {
  const std::string lookIn = folder.empty() ? std::string(".") : folder;
  // The file name is matched regardless of case. When nothing matches, the path with the exact
  // name is returned anyway.
  if (std::optional<std::string> found = platform::ResolveNoCase(lookIn, kFileName)) return *found;
  return platform::JoinPath(folder, kFileName);
}

// The tuning file of the hardware folder, to be read in the model's section.
CQV_IniFile TuningFile(const IdentSettingsFile& settings) {
  CQV_IniFile file;
  file.SetFileName(platform::Utf8ToWide(TuningFilePath(settings.hardwareFolder)));
  return file;
}

// A value text read as a decimal number: its leading number, 0 when it has none.
double ValueOf(const std::wstring& text) {
  double value = 0.0;
  // A failed scan may have written to value, so it is reset. For example, "abc" gives 0, while
  // "1.5mm" gives 1.5.
  if (!platform::ScanDouble(text, value).matched) value = 0.0;
  return value;
}

void TraceValues(const IdentTuning& tuning) {
  for (const TuningKey& key : kKeys) ident_detail::Trace(L"%s=%f\n", key.name, tuning.*key.value);
}

}  // namespace

IdentTuning& IdentTuningValues() {
  // A function-local static, created on first call and shared by every caller, so a load changes
  // the values that every user of this function sees.
  static IdentTuning tuning;
  return tuning;
}

CQV_MachinePosition& IdentCurrentMounting() {
  static CQV_MachinePosition mounting{};
  return mounting;
}

std::wstring IdentSectionOf(const std::wstring& calibrationModel) {
  for (const ModelSection& entry : kSections) {
    // The model must match exactly, case included. Any other model gives an empty section, which
    // both loaders treat as having no tuning.
    if (calibrationModel == entry.model) return entry.section;
  }
  return {};
}

bool LoadIdentTuning(const IdentSettingsFile& settings) {
  IdentTuning& tuning = IdentTuningValues();
  const std::wstring section = IdentSectionOf(settings.calibrationModel);
  bool read = false;
  if (!section.empty()) {
    const CQV_IniFile file = TuningFile(settings);
    std::wstring text;
    // MINDATA decides whether the section counts as present. When its text is empty, no key is
    // read and the earlier values stay.
    file.GetString(section, L"MINDATA", text);
    if (!text.empty()) {
      for (const TuningKey& key : kKeys) {
        file.GetString(section, key.name, text);
        // Each key's text goes through ValueOf, so a non-numeric text stores 0.
        tuning.*key.value = ValueOf(text);
      }
      ident_detail::Trace(L"Toutes les donn\u00e9es ont \u00e9t\u00e9 lues\n");
      read = true;
    }
  }
  TraceValues(tuning);
  return read;
}

double ReadIdentMaxLaserLine(const IdentSettingsFile& settings) {
  const std::wstring section = IdentSectionOf(settings.calibrationModel);
  if (section.empty()) return kDefaultMaxLaserLine;
  std::wstring text;
  TuningFile(settings).GetString(section, L"MAXLASERLINE", text);
  // An empty key falls back to 400, but a present non-numeric one reads as 0.
  return text.empty() ? kDefaultMaxLaserLine : ValueOf(text);
}
