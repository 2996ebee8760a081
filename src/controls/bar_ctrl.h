#pragma once

#include "export/frame_range.h"

#include <QFrame>
#include <QString>

// The strip under the view that stands for the whole movie. It holds the
// frame range record and the status text in which a run reports progress.
class BarCtrl : public QFrame, public FrameRange {
    Q_OBJECT
public:
    explicit BarCtrl(QWidget* parent = nullptr);

    // Only ever called on the UI thread; the caller asks for the redraw.
    void SetText(QString text);
    const QString& Text() const { return m_strText; }

private:
    QString m_strText;
};
