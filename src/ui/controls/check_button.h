// A check button: an 11 x 11 square showing its state in colour (off blue, on green,
// or red with the alert style), with its label as a separate static text beside it.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/stattext.h>

class CheckButton : public wxControl {
 public:
  static constexpr int kSide = 11;  // the control's width and height
  static constexpr int kSquare = 9; // the coloured square inside it
  // The label text goes 13 pixels to the right of pos and 1 pixel up, at its natural
  // size; size is only remembered (the square is always kSide x kSide).
  CheckButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
              const wxSize& size, bool alert, const wxValidator& validator = wxDefaultValidator,
              const wxString& name = "check");

  void SetValue(bool on);  // redraws; sends no event
  bool GetValue() const { return on_; }
  bool IsAlert() const { return alert_; }
  // The label text. While the button is hidden the text is kept and shown again by
  // ShowButton.
  void SetDescriptor(const wxString& text);
  const wxString& GetDescriptor() const { return text_; }
  void HideButton();  // hides the square and blanks the label (the label stays)
  void ShowButton();  // shows the square and puts the label text back
  // Cut off by its window's bottom edge: the square stays hidden while cut, whatever
  // HideButton and ShowButton say meanwhile; uncut, it shows as they last said.
  void SetCut(bool cut);
  wxStaticText* GetLabelControl() const { return label_; }
  const wxSize& GetCreationSize() const { return creationsize_; }
  // The colour of the square for a state.
  wxColour SquareColour(bool on) const;

  bool AcceptsFocus() const override { return false; }

 protected:
  wxSize DoGetBestSize() const override { return wxSize(kSide, kSide); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void Toggle();

  wxBitmap offsquare_, onsquare_, alertsquare_;
  bool on_ = false;
  bool alert_;
  bool held_ = false;
  bool hidden_ = false;
  bool cut_ = false;
  wxStaticText* label_ = nullptr;
  wxString text_;
  wxSize creationsize_;
};
