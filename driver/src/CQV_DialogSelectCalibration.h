// The calibration selection window (dialog 235, "Select Calibration"): the
// calibration files of the calibration folder in list box 1376 ("*.CAL"
// with calibration files, "*.MIR" with calibration targets), the current
// one selected. OK (or a double click in the list) makes the selected file
// the current calibration once it loads; a file that does not load is
// refused with a message and the window stays open.
//
// A command dialog run without a modal loop: made on the heap, it deletes
// itself once its window is gone.
#pragma once

#include "CQV_Dialog.h"

#include <string>

class CQVTDVApp;

class CQV_DialogSelectCalibration : public CQV_Dialog {
 public:
  static constexpr unsigned kTemplateId = 235;
  static constexpr int kListId = 1376;

  CQV_DialogSelectCalibration(QWidget* parent, CQV_Cmd* command, CQVTDVApp& app);

  // The name that was current when the window opened.
  const std::wstring& GetOpeningName() const { return m_strCurrent; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  // Makes the name the current calibration; false (message shown) when its
  // file does not load.
  bool SelectFile(const std::wstring& name);

  CQVTDVApp& m_app;
  std::wstring m_strCurrent;
};
