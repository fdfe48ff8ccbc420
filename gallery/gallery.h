#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

// The gallery renders pictures of the app's screens and controls to PNG files, once per theme. A
// screen joins it with one file of its own that registers render functions at start-up:
//
//     static const bool registered = vesko::gallery::add("profile-page", [] { ... return image; });
//
// and one line in gallery/CMakeLists.txt. The helpers below build windows and sheets of cells.
namespace vesko::gallery {

using Render = std::function<QImage()>;

struct Picture {
    QString name; // the file name without theme and extension: "kit-buttons"
    Render render;
};

bool add(const QString& name, Render render);
const std::vector<Picture>& pictures();

// Shows the top-level window, lets it lay out and paint, and returns what it shows.
QImage grabWindow(QWidget* window);

// Draws other top-level windows (a pop-up menu, a tooltip) over a grab of `base` where they stand.
QImage composeOver(QWidget* base, const std::vector<QWidget*>& popups);

// A window in the theme's surface colour holding one widget, with a margin around it.
class Frame : public QWidget {
public:
    explicit Frame(QWidget* content, int margin = 12);
};

enum class Pose { normal, hovered, pressed, focused };

// One cell: the control built in its own window and put in a pose with real input (the mouse over
// it, the button held, or focus reached with Tab). `target` picks the widget to pose, the root by
// default.
struct Cell {
    std::function<QWidget*()> make;
    Pose pose = Pose::normal;
    std::function<QWidget*(QWidget* root)> target = {};
    int margin = 12;
};

QImage renderCell(const Cell& cell);

// A grid of captioned images under a title, in the theme's colours.
class Sheet {
public:
    explicit Sheet(QString title);

    void setColumns(QStringList captions);
    void addRow(QString caption, std::vector<QImage> cells);
    QImage render() const;

private:
    QString m_title;
    QStringList m_columns;
    std::vector<std::pair<QString, std::vector<QImage>>> m_rows;
};

} // namespace vesko::gallery
