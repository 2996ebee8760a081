// Going to a frame or a time typed in the go-to field.
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "movie/clock_text.h"
#include "movie/time_point.h"

#include <QLineEdit>

// Moves by a distance, not to a position: the text becomes a frame number, and a refused entry
// leaves the current frame alone.
void CKivaroDlg::OnGoTo() {
    auto* field = static_cast<QLineEdit*>(GetDlgItem(kIdGoTo));
    if (m_strLoadedPath.empty())
        return;
    const std::string text = field->text().trimmed().toStdString();
    const FrameTimes& times = m_bar.Times();
    const ParsedFramePoint parsed = ParseFramePoint(text);
    // FrameAt runs only on text that parsed; -1 merely fills the gap, since the parse problem is
    // tested first below.
    const int frame = parsed.problem.empty() ? FrameAt(parsed.point, times) : -1;
    std::string problem;
    if (!parsed.problem.empty())
        problem = "移動先が読めません: " + text +
                  "\nフレーム番号（450）か時刻（1:30、90.5s）を入力してください。";
    else if (frame < 0 || frame >= times.Count())
        problem = "移動先が動画の外です: " + text + "\nこの動画は 0〜" +
                  std::to_string(times.Count() - 1) + " フレーム、長さ " +
                  ClockText(times.Duration(), NeedsHours(times.Duration())) + " です。";
    // The field gets the focus back with its text selected, so the next typing replaces the
    // refused entry.
    if (!problem.empty()) {
        m_desktop.prompt(problem, PromptButtons::Ok);
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        return;
    }
    // Step takes an offset: at frame 400, typing 450 passes 50.
    m_bar.Step(frame - m_bar.m_nPos);
}
