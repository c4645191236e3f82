// Draws the UI kit's pictures into resources/ui/images. Run once by hand when
// the artwork changes (target ui_artwork); the PNGs it writes are committed.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <cstdlib>

namespace
{
const QColor Navy(0x1b, 0x2a, 0x3d);
const QColor Slate(0x2e, 0x44, 0x5e);
const QColor Blue(0x1f, 0x6f, 0xc6);
const QColor LightBlue(0x4a, 0x9b, 0xe8);
const QColor Green(0x2e, 0xa0, 0x4a);

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool save(const QImage& image, const QString& folder, const char* name)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (!image.save(path, "PNG"))
    {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A rounded panel with a soft top-to-bottom gradient and a thin light rim:
// the background of every dialog's frame.
QImage cleanPanel()
{
    QImage image = canvas(96, 96);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 96);
    fill.setColorAt(0, Slate);
    fill.setColorAt(1, Navy);
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x6f, 0x8b, 0xad), 2));
    p.drawRoundedRect(QRectF(1, 1, 94, 94), 6, 6);
    return image;
}

QImage button(const QColor& top, const QColor& bottom)
{
    QImage image = canvas(150, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 40);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setBrush(fill);
    p.setPen(QPen(bottom.darker(130), 2));
    p.drawRoundedRect(QRectF(1, 1, 148, 38), 7, 7);
    // A faint highlight on the upper half gives the button some depth.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(QRectF(4, 3, 142, 15), 5, 5);
    return image;
}

QImage closeButton()
{
    QImage image = canvas(60, 60);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 60);
    fill.setColorAt(0, QColor(0xd9, 0x4f, 0x43));
    fill.setColorAt(1, QColor(0xa8, 0x2e, 0x24));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x7d, 0x1f, 0x18), 2));
    p.drawRoundedRect(QRectF(2, 2, 56, 56), 10, 10);
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(41, 41));
    p.drawLine(QPointF(41, 19), QPointF(19, 41));
    return image;
}

// A rule not met yet shows the same mark in grey.
QImage checkMark(const QColor& colour)
{
    QImage image = canvas(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fill(QPointF(12, 10), 22);
    fill.setColorAt(0, colour.lighter(130));
    fill.setColorAt(1, colour.darker(115));
    p.setBrush(fill);
    p.setPen(QPen(colour.darker(150), 1.5));
    p.drawEllipse(QRectF(1, 1, 30, 30));
    QPainterPath tick;
    tick.moveTo(8.5, 16.5);
    tick.lineTo(13.5, 21.5);
    tick.lineTo(23.5, 10.5);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return image;
}

// The product's emblem: a drive seen from the front with a padlock on it.
void drawEmblem(QPainter& p, const QRectF& box)
{
    const qreal s = box.width() / 100.0;
    auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * s, box.top() + y * s); };
    auto rect = [&](qreal x, qreal y, qreal w, qreal h) { return QRectF(at(x, y), QSizeF(w * s, h * s)); };

    QLinearGradient body(at(0, 20), at(0, 90));
    body.setColorAt(0, QColor(0x8a, 0x98, 0xa8));
    body.setColorAt(1, QColor(0x4b, 0x58, 0x68));
    p.setBrush(body);
    p.setPen(QPen(QColor(0x2a, 0x33, 0x3e), 2 * s));
    p.drawRoundedRect(rect(8, 22, 84, 68), 9 * s, 9 * s);
    // Activity light.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5c, 0xe0, 0x7a));
    p.drawEllipse(rect(78, 78, 7, 7));

    // Padlock: shackle, then body.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xe8, 0xec, 0xf1), 7 * s, Qt::SolidLine, Qt::FlatCap));
    QPainterPath shackle;
    shackle.moveTo(at(37, 52));
    shackle.lineTo(at(37, 44));
    shackle.arcTo(rect(37, 30, 26, 28), 180, -180);
    shackle.lineTo(at(63, 52));
    p.drawPath(shackle);
    QLinearGradient lock(at(0, 50), at(0, 80));
    lock.setColorAt(0, LightBlue);
    lock.setColorAt(1, Blue.darker(120));
    p.setBrush(lock);
    p.setPen(QPen(QColor(0x14, 0x3d, 0x6b), 1.5 * s));
    p.drawRoundedRect(rect(29, 50, 42, 30), 5 * s, 5 * s);
    p.setBrush(QColor(0x10, 0x2a, 0x48));
    p.setPen(Qt::NoPen);
    p.drawEllipse(rect(46, 58, 8, 8));
    p.drawRect(rect(48.5, 63, 3, 10));
}

// The Password page's picture: the emblem with the product's initials under it.
QImage productMark()
{
    QImage image = canvas(200, 200);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawEmblem(p, QRectF(25, 0, 150, 150));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(44);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Blue.darker(120));
    p.drawText(QRectF(0, 145, 200, 55), Qt::AlignCenter, QStringLiteral("TBM"));
    return image;
}

QImage appIcon(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawEmblem(p, QRectF(0, -size / 16.0, size, size));
    return image;
}

QImage splash()
{
    const int w = 1100, h = 784;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0x24, 0x3b, 0x57));
    sky.setColorAt(1, QColor(0x0e, 0x17, 0x22));
    p.fillRect(image.rect(), sky);

    // Quiet concentric rings behind the emblem.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i)
    {
        p.setPen(QPen(QColor(255, 255, 255, 14 + i * 3), 2));
        const qreal r = 330 - i * 45;
        p.drawEllipse(QPointF(w / 2.0, 300), r, r);
    }
    drawEmblem(p, QRectF(w / 2.0 - 170, 130, 340, 340));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(64);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 500, w, 80), Qt::AlignCenter, QStringLiteral("Tovarel Bastyn"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(34);
    p.setFont(sub);
    p.setPen(QColor(0xb9, 0xcc, 0xe3));
    p.drawText(QRectF(0, 580, w, 50), Qt::AlignCenter, QStringLiteral("HDD Manager"));

    // A thin accent line above the area where the progress text appears.
    p.setPen(QPen(LightBlue, 3));
    p.drawLine(QPointF(w / 2.0 - 160, 650), QPointF(w / 2.0 + 160, 650));
    return image;
}
// The backdrop of the login dialog and the on-screen keyboard: a dark
// gradient with a faint lighter band across the top.
QImage loginBackground()
{
    const int w = 340, h = 170;
    QImage image = canvas(w, h);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, Slate);
    fill.setColorAt(1, Navy.darker(130));
    p.fillRect(image.rect(), fill);
    QLinearGradient band(0, 0, 0, h / 3.0);
    band.setColorAt(0, QColor(255, 255, 255, 40));
    band.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRect(0, 0, w, h / 3), band);
    return image;
}
// The login dialog's two small buttons: a keyboard (three rows of keys and a
// space bar) and a person's head and shoulders, light on the blue button.
QImage smallButtonBase()
{
    QImage image = button(LightBlue, Blue).scaled(50, 44, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage keyboardButton()
{
    QImage image = smallButtonBase();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 240, 248));
    for (int row = 0; row < 3; ++row)
        for (int key = 0; key < 6 - (row == 2 ? 1 : 0); ++key)
            p.drawRoundedRect(QRectF(7 + key * 6.2 + (row == 2 ? 3 : 0), 9 + row * 7, 4.6, 5), 1, 1);
    p.drawRoundedRect(QRectF(14, 31, 22, 5), 1, 1);
    return image;
}

QImage contactButton()
{
    QImage image = smallButtonBase();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 240, 248));
    p.drawEllipse(QRectF(18, 7, 14, 14));
    QPainterPath shoulders;
    shoulders.moveTo(10, 38);
    shoulders.cubicTo(10, 24, 40, 24, 40, 38);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    return image;
}
// The tray icon while the antivirus scans: the application's mark with a
// light arc sweeping round it, one eighth of a turn per frame. Frame 1 has no
// arc: it is also the icon the tray returns to when the scan ends.
QImage avScanFrame(int frame)
{
    const int size = 16;
    QImage image = appIcon(size);
    if (frame > 1)
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xff, 0xd2, 0x4a), 2.2, Qt::SolidLine, Qt::RoundCap));
        const int start = 90 - (frame - 2) * 45;
        p.drawArc(QRectF(1.5, 1.5, size - 3, size - 3), start * 16, -100 * 16);
    }
    // Eight bits per pixel, as the icon's name says.
    return image.convertToFormat(QImage::Format_Indexed8);
}
} // namespace

int main(int argc, char** argv)
{
    // Drawing needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("images");
    QDir().mkpath(folder);
    bool ok = true;
    ok &= save(cleanPanel(), folder, "TBMH_Clean.png");
    ok &= save(button(LightBlue, Blue), folder, "activeBlue.png");
    ok &= save(button(LightBlue.lighter(118), Blue.lighter(120)), folder, "activeBlueHover.png");
    ok &= save(closeButton(), folder, "closeButton.png");
    ok &= save(checkMark(Green), folder, "checkmarkGreen.png");
    ok &= save(checkMark(QColor(0x9a, 0x9a, 0x9a)), folder, "checkmarkGrey.png");
    ok &= save(productMark(), folder, "TBM.png");
    ok &= save(appIcon(64), folder, "TBMH.png");
    // The updater's Start page shows it at 100 and 200 pixels.
    ok &= save(appIcon(200), folder, "TBMH_Icon.png");
    // The windows' own icon, for the window manager and the task bar.
    ok &= save(appIcon(256), folder, "TBMH_256x256x32.png");
    ok &= save(splash(), folder, "TBMH_splash.png");
    ok &= save(loginBackground(), folder, "loginDlgBackground.png");
    ok &= save(keyboardButton(), folder, "keyboardButton.png");
    ok &= save(contactButton(), folder, "contactButton.png");
    for (int frame = 1; frame <= 9; ++frame)
    {
        const QByteArray name = QStringLiteral("AV_SCAN0%1_16x16x8.png").arg(frame).toLatin1();
        ok &= save(avScanFrame(frame), folder, name.constData());
    }
    return ok ? 0 : 1;
}
