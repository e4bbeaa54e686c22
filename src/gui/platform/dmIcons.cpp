/*
 * Supplies the program's icons as pixmaps cut from horizontal strips, and can draw such strips
 * itself. DrawnIconStrip paints each index as a coloured glyph, repeated in blocks for the plain,
 * invalid and inactive states. TdmIcons asks its strip source for three strips by name, cuts them
 * into lists and, if it is the registered instance, publishes its block size. The free functions
 * at the end look images up in that instance, so they give empty results before it exists and
 * after it is gone.
 */
#include "gui/platform/dmIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "business/common/IconModule.h"

namespace kalmor {

namespace {

// Not owned. The constructor sets it when it is empty and the destructor of that same instance
// clears it.
TdmIcons* programIcons = nullptr;

// ------------------------------------------------------------ the glyphs

enum class TGlyph {
    Page, Folder, QueryFolder, Person, Persons, Building, Contact, Briefcase, Clock, Coin, Invoice, Tag, Chain,
    Globe, Note, Flag, Chart, ArrowLeft, ArrowRight, Cross, Tree, Bar, Layers, Steps, Shield, Script, Receipt,
    Star, Gear, Calendar, Check, Pin, Percent, Key, Target, Hash, Printer
};

// Shape and colour are kept apart, so that one glyph serves many indexes: 12 and 15 are both tags,
// one green and one gold.
struct TIconArt {
    TGlyph Glyph;
    QColor Color;
};

const QColor kBlue(0x2f, 0x6f, 0xb8), kGreen(0x3a, 0x8f, 0x3e), kOrange(0xe0, 0x8a, 0x1e),
    kRed(0xc6, 0x3b, 0x32), kPurple(0x7b, 0x4f, 0xa8), kTeal(0x1f, 0x8a, 0x8a), kBrown(0x9a, 0x6a, 0x3a),
    kGrey(0x6b, 0x72, 0x7a), kGold(0xd4, 0xa0, 0x17), kNavy(0x24, 0x3f, 0x73);

// The image of each index of a block (the business classes' icon indexes
// and the tool bar's images); another index shows a grey page.
const std::map<int, TIconArt>& Arts() {
    // Keys run from 0 to 67 and from 88 to 101; those between are absent and take the fallback in
    // DrawnIcon. A new key must lie below kIconsPerBlock, or DrawnStrip never asks for it.
    static const std::map<int, TIconArt> arts{
        {0, {TGlyph::Page, kGrey}},         {1, {TGlyph::Folder, kGold}},        {2, {TGlyph::Person, kBlue}},
        {3, {TGlyph::Building, kTeal}},     {4, {TGlyph::Contact, kBlue}},       {5, {TGlyph::Folder, kOrange}},
        {6, {TGlyph::Briefcase, kBrown}},   {7, {TGlyph::Clock, kGreen}},        {8, {TGlyph::Coin, kGold}},
        {9, {TGlyph::Invoice, kNavy}},      {10, {TGlyph::Person, kGreen}},      {11, {TGlyph::Persons, kGreen}},
        {12, {TGlyph::Tag, kGreen}},        {13, {TGlyph::Chart, kPurple}},      {14, {TGlyph::Coin, kOrange}},
        {15, {TGlyph::Tag, kGold}},         {16, {TGlyph::Chain, kGrey}},        {17, {TGlyph::Globe, kBlue}},
        {18, {TGlyph::Note, kGold}},        {19, {TGlyph::Page, kBlue}},         {20, {TGlyph::Folder, kBlue}},
        {21, {TGlyph::Flag, kRed}},         {22, {TGlyph::Printer, kBlue}},      {23, {TGlyph::ArrowLeft, kGreen}},
        {24, {TGlyph::ArrowRight, kGreen}}, {25, {TGlyph::Folder, kGreen}},      {26, {TGlyph::Cross, kRed}},
        {27, {TGlyph::Tree, kNavy}},        {28, {TGlyph::Bar, kNavy}},          {29, {TGlyph::Page, kGreen}},
        {30, {TGlyph::Persons, kPurple}},   {31, {TGlyph::Folder, kPurple}},     {32, {TGlyph::Layers, kBrown}},
        {33, {TGlyph::Steps, kOrange}},     {34, {TGlyph::Steps, kGreen}},       {35, {TGlyph::Chart, kGreen}},
        {36, {TGlyph::Chart, kBlue}},       {37, {TGlyph::Printer, kPurple}},    {38, {TGlyph::Target, kRed}},
        {39, {TGlyph::Calendar, kGreen}},   {40, {TGlyph::Folder, kTeal}},       {41, {TGlyph::Folder, kRed}},
        {42, {TGlyph::QueryFolder, kGold}}, {43, {TGlyph::Chain, kBrown}},       {44, {TGlyph::Shield, kNavy}},
        {45, {TGlyph::Script, kPurple}},    {46, {TGlyph::Page, kOrange}},       {47, {TGlyph::Chart, kOrange}},
        {48, {TGlyph::Receipt, kOrange}},   {49, {TGlyph::Tag, kOrange}},        {50, {TGlyph::Building, kRed}},
        {51, {TGlyph::Coin, kGreen}},       {52, {TGlyph::Tag, kTeal}},          {53, {TGlyph::Star, kGold}},
        {54, {TGlyph::Clock, kBlue}},       {55, {TGlyph::Tag, kPurple}},        {56, {TGlyph::Globe, kGreen}},
        {57, {TGlyph::Calendar, kBlue}},    {58, {TGlyph::Tag, kBlue}},          {59, {TGlyph::Tag, kBrown}},
        {60, {TGlyph::Gear, kGrey}},        {61, {TGlyph::Persons, kBlue}},      {62, {TGlyph::Calendar, kRed}},
        {63, {TGlyph::Tag, kRed}},          {64, {TGlyph::Check, kGreen}},       {65, {TGlyph::Chart, kTeal}},
        {66, {TGlyph::Calendar, kPurple}},  {67, {TGlyph::Note, kBlue}},         {88, {TGlyph::Invoice, kOrange}},
        {89, {TGlyph::Flag, kOrange}},      {90, {TGlyph::Check, kBlue}},        {91, {TGlyph::Layers, kGold}},
        {92, {TGlyph::Layers, kGrey}},      {93, {TGlyph::Gear, kBlue}},         {94, {TGlyph::Gear, kGreen}},
        {95, {TGlyph::Pin, kRed}},          {96, {TGlyph::Tag, kNavy}},          {97, {TGlyph::Percent, kTeal}},
        {98, {TGlyph::Hash, kGrey}},        {99, {TGlyph::Percent, kRed}},       {100, {TGlyph::Target, kBlue}},
        {101, {TGlyph::Key, kGold}},
    };
    return arts;
}

// darker(150) divides the brightness by 1.5, and lighter(160) multiplies it by 1.6. When a bright
// colour would pass the maximum, Qt lowers its saturation instead, so Light() tends to a pale
// tint.
QColor Dark(const QColor& c) { return c.darker(150); }
QColor Light(const QColor& c) { return c.lighter(160); }

// Draws the glyph on the 16-unit grid of the painter.
void DrawGlyph(QPainter& p, TGlyph glyph, const QColor& c) {
    // Pen widths are in grid units as well, so lines grow and shrink with the painter's scale.
    const QPen outline(Dark(c), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen white(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The starting state for every glyph: dark outline, filled in c. Cases that set no pen or
    // brush of their own, such as the star and the steps, depend on it.
    p.setPen(outline);
    p.setBrush(c);
    // Fits a figure into a square of 10 * s whose top left is (x, y). The control points at 5 * s
    // lift the shoulders to 6.25 * s: person(3, 2, 1.0) has its head from y 2 to 6 and its
    // shoulders from 12 up to 8.25. It leaves its own pen and brush set.
    auto person = [&](qreal x, qreal y, qreal s, const QColor& fill) {
        p.setPen(QPen(Dark(fill), 1.0));
        p.setBrush(fill);
        p.drawEllipse(QRectF(x + 3 * s, y, 4 * s, 4 * s));
        QPainterPath body;
        body.moveTo(x, y + 10 * s);
        body.cubicTo(x, y + 5 * s, x + 10 * s, y + 5 * s, x + 10 * s, y + 10 * s);
        body.closeSubpath();
        p.drawPath(body);
    };
    // A white sheet from (3, 1) to (13, 15) with a folded corner. The brush stays white
    // afterwards, so a caller that fills something sets it again.
    auto page = [&](const QColor& line) {
        QPainterPath path;
        path.moveTo(3, 1);
        path.lineTo(10, 1);
        path.lineTo(13, 4);
        path.lineTo(13, 15);
        path.lineTo(3, 15);
        path.closeSubpath();
        p.setPen(QPen(line, 1.0));
        p.setBrush(Qt::white);
        p.drawPath(path);
        p.drawLine(QPointF(10, 1), QPointF(10, 4));
        p.drawLine(QPointF(10, 4), QPointF(13, 4));
    };
    switch (glyph) {
    case TGlyph::Page:
        page(Dark(c));
        p.setPen(QPen(c, 1.0));
        for (qreal y : {7.0, 9.5, 12.0}) p.drawLine(QPointF(5, y), QPointF(11, y));
        break;
    case TGlyph::Folder:
    case TGlyph::QueryFolder: {
        QPainterPath back;
        back.moveTo(1, 3);
        back.lineTo(6, 3);
        back.lineTo(7.5, 5);
        back.lineTo(15, 5);
        back.lineTo(15, 14);
        back.lineTo(1, 14);
        back.closeSubpath();
        // The back lies between c and its dark shade, so the tab stands out above the front panel,
        // which covers it from y 6.5 down.
        p.setBrush(Dark(c).lighter(130));
        p.drawPath(back);
        p.setBrush(c);
        p.drawRect(QRectF(1, 6.5, 14, 7.5));
        // The magnifying glass goes on last, over the front panel; without NoBrush its lens would
        // be filled.
        if (glyph == TGlyph::QueryFolder) {
            p.setPen(QPen(Qt::white, 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(5.5, 7.5, 4, 4));
            p.drawLine(QPointF(9, 11), QPointF(11, 13));
        }
        break;
    }
    case TGlyph::Person: person(3, 2, 1.0, c); break;
    case TGlyph::Persons:
        // The paler figure comes first, so that the front one overlaps it.
        person(6, 1, 0.9, Light(c));
        person(1, 4, 1.0, c);
        break;
    case TGlyph::Building:
        p.drawRect(QRectF(3, 2, 10, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Three rows of two windows.
        for (qreal y : {4.0, 7.0, 10.0})
            for (qreal x : {5.0, 9.0}) p.drawRect(QRectF(x, y, 2, 2));
        break;
    case TGlyph::Contact:
        p.setBrush(Light(c));
        p.drawRoundedRect(QRectF(1, 3, 14, 11), 1.5, 1.5);
        // At scale 0.7 the figure ends at x 9.5, which leaves the space from 10 on for the two
        // lines.
        person(2.5, 5, 0.7, c);
        p.setPen(QPen(Dark(c), 1.0));
        p.drawLine(QPointF(10, 7), QPointF(13, 7));
        p.drawLine(QPointF(10, 10), QPointF(13, 10));
        break;
    case TGlyph::Briefcase:
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(5.5, 2, 5, 3), 1, 1);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(1, 4.5, 14, 10), 1.5, 1.5);
        p.setPen(QPen(Light(c), 1.0));
        p.drawLine(QPointF(1.5, 9), QPointF(14.5, 9));
        break;
    case TGlyph::Clock:
        p.setBrush(Qt::white);
        p.setPen(QPen(c, 1.6));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Dark(c), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    case TGlyph::Coin:
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Light(c).lighter(120), 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 8, 8));
        break;
    case TGlyph::Invoice:
        page(Dark(c));
        p.setPen(QPen(c, 1.0));
        for (qreal y : {6.0, 8.0}) p.drawLine(QPointF(5, y), QPointF(11, y));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(7, 10.5, 4.5, 2.5));
        break;
    case TGlyph::Tag: {
        QPainterPath tag;
        tag.moveTo(1.5, 3);
        tag.lineTo(9, 3);
        tag.lineTo(14.5, 8);
        tag.lineTo(9, 13);
        tag.lineTo(1.5, 13);
        tag.closeSubpath();
        p.drawPath(tag);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(9, 6.5, 3, 3));
        break;
    }
    case TGlyph::Chain:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 2.0));
        // The links span x 1.5 to 9.5 and 6.5 to 14.5; the shared 3 units make them look joined.
        p.drawRoundedRect(QRectF(1.5, 5, 8, 6), 3, 3);
        p.drawRoundedRect(QRectF(6.5, 5, 8, 6), 3, 3);
        break;
    case TGlyph::Globe:
        p.setBrush(Light(c));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        break;
    case TGlyph::Note: {
        QPainterPath note;
        note.moveTo(2, 2);
        note.lineTo(14, 2);
        note.lineTo(14, 11);
        note.lineTo(11, 14);
        note.lineTo(2, 14);
        note.closeSubpath();
        p.setBrush(Light(c));
        p.drawPath(note);
        p.setPen(QPen(Dark(c), 1.0));
        for (qreal y : {5.0, 7.5, 10.0}) p.drawLine(QPointF(4, y), QPointF(12, y));
        break;
    }
    case TGlyph::Flag:
        p.setPen(QPen(Dark(c), 1.4));
        p.drawLine(QPointF(3, 1.5), QPointF(3, 15));
        p.setPen(QPen(Dark(c), 1.0));
        // Still filled with c, from the brush set before the switch.
        p.drawRect(QRectF(3.5, 2, 10, 7));
        break;
    case TGlyph::Chart:
        p.setBrush(Qt::white);
        p.setPen(QPen(Dark(c), 1.0));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The three bars differ in top and height but all end at y 13, as in 9 + 4, 5 + 8 and 7 +
        // 6.
        p.drawRect(QRectF(3.5, 9, 2.5, 4));
        p.drawRect(QRectF(7, 5, 2.5, 8));
        p.drawRect(QRectF(10.5, 7, 2.5, 6));
        break;
    case TGlyph::ArrowLeft:
    case TGlyph::ArrowRight: {
        QPainterPath arrow;
        arrow.moveTo(2, 8);
        arrow.lineTo(8, 2.5);
        arrow.lineTo(8, 5.5);
        arrow.lineTo(14, 5.5);
        arrow.lineTo(14, 10.5);
        arrow.lineTo(8, 10.5);
        arrow.lineTo(8, 13.5);
        arrow.closeSubpath();
        if (glyph == TGlyph::ArrowRight) {
            // Mirrors the left arrow by mapping x to 16 - x, so the tip moves from 2 to 14. The
            // transform is not undone: the glyph must be the last thing drawn with this painter,
            // as it is in DrawnIcon.
            p.translate(16, 0);
            p.scale(-1, 1);
        }
        p.drawPath(arrow);
        break;
    }
    case TGlyph::Cross:
        p.setPen(QPen(c, 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case TGlyph::Tree:
        p.setPen(QPen(Dark(c), 1.0));
        // The connecting lines go first, so that the boxes cover their ends.
        p.drawLine(QPointF(4, 4), QPointF(4, 12));
        p.drawLine(QPointF(4, 8), QPointF(8, 8));
        p.drawLine(QPointF(4, 12), QPointF(8, 12));
        p.setBrush(c);
        p.drawRect(QRectF(1.5, 1.5, 5, 4));
        p.setBrush(Light(c));
        p.drawRect(QRectF(8, 6, 6.5, 4));
        p.drawRect(QRectF(8, 10.5, 6.5, 4));
        break;
    case TGlyph::Bar:
        p.setBrush(Light(c));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(c);
        p.drawRect(QRectF(1.5, 1.5, 13, 3));
        p.drawRect(QRectF(1.5, 11.5, 13, 3));
        p.setPen(Qt::NoPen);
        p.setBrush(Dark(c));
        p.drawRect(QRectF(6, 6, 4, 4));
        break;
    case TGlyph::Layers:
        for (int i = 0; i < 3; ++i) {
            p.setBrush(i == 1 ? Light(c) : c);
            // Each layer shifts by 1.5 to the right and 4.3 down, at y 2, 6.3 and 10.6; the last
            // one ends at x 15.5, just inside the grid.
            p.drawRoundedRect(QRectF(1.5 + i * 1.5, 2 + i * 4.3, 11, 3.4), 1, 1);
        }
        break;
    case TGlyph::Steps: {
        QPainterPath steps;
        steps.moveTo(1.5, 14.5);
        steps.lineTo(1.5, 10.5);
        steps.lineTo(5.5, 10.5);
        steps.lineTo(5.5, 6.5);
        steps.lineTo(9.5, 6.5);
        steps.lineTo(9.5, 2.5);
        steps.lineTo(14.5, 2.5);
        steps.lineTo(14.5, 14.5);
        steps.closeSubpath();
        p.drawPath(steps);
        break;
    }
    case TGlyph::Shield: {
        QPainterPath shield;
        shield.moveTo(8, 1.5);
        shield.lineTo(14, 3.5);
        // Two mirrored curves meet in the point at (8, 15).
        shield.cubicTo(14, 10, 11, 13, 8, 15);
        shield.cubicTo(5, 13, 2, 10, 2, 3.5);
        shield.closeSubpath();
        p.drawPath(shield);
        p.setPen(white);
        p.drawLine(QPointF(5, 8), QPointF(7.5, 10.5));
        p.drawLine(QPointF(7.5, 10.5), QPointF(11, 5.5));
        break;
    }
    case TGlyph::Script:
        page(Dark(c));
        p.setPen(QPen(c, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Open polylines are not filled, so the two angle brackets stay plain strokes.
        p.drawPolyline(QPolygonF({QPointF(7, 6.5), QPointF(5, 9), QPointF(7, 11.5)}));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(11, 9), QPointF(9, 11.5)}));
        break;
    case TGlyph::Receipt: {
        QPainterPath receipt;
        receipt.moveTo(3, 1.5);
        receipt.lineTo(13, 1.5);
        receipt.lineTo(13, 14.5);
        // The torn lower edge, from right to left: (12, 13), (10, 14.5), (8, 13), (6, 14.5), (4,
        // 13). The line after the loop brings it to the left corner.
        for (int i = 0; i < 5; ++i) receipt.lineTo(13 - i * 2 - 1, i % 2 ? 14.5 : 13);
        receipt.lineTo(3, 14.5);
        receipt.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(receipt);
        p.setPen(QPen(c, 1.2));
        for (qreal y : {4.5, 7.0, 9.5}) p.drawLine(QPointF(5, y), QPointF(11, y));
        break;
    }
    case TGlyph::Star: {
        QPolygonF star;
        // Ten corners, a tenth of a turn (0.6283 rad) apart, alternate between radius 7 for tips
        // and 3 for notches. Since y grows downwards, the start at -1.5708 points up and puts the
        // first tip at (8, 1.5).
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? 3.0 : 7.0;
            const qreal a = -1.5708 + i * 0.6283;
            star << QPointF(8 + r * std::cos(a), 8.5 + r * std::sin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case TGlyph::Gear: {
        QPolygonF gear;
        for (int i = 0; i < 16; ++i) {
            // Halving i gives corners in pairs: 0 and 1 lie at radius 7, 2 and 3 at 5, and so on.
            // The 16 corners thus make four teeth with flat tops instead of spikes.
            const qreal r = (i / 2) % 2 ? 5.0 : 7.0;
            const qreal a = i * 0.3927;
            gear << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
        }
        p.drawPolygon(gear);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        break;
    }
    case TGlyph::Calendar:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.setBrush(c);
        p.drawRect(QRectF(1.5, 2.5, 13, 3.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Dark(c));
        // Two rows of three days.
        for (qreal y : {8.0, 11.0})
            for (qreal x : {4.0, 7.0, 10.0}) p.drawRect(QRectF(x, y, 2, 2));
        break;
    case TGlyph::Check:
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5.5)}));
        break;
    case TGlyph::Pin: {
        QPainterPath pin;
        // The outline starts and ends in the tip at (8, 15), so it needs no closing line.
        pin.moveTo(8, 15);
        pin.cubicTo(4, 10, 3, 8, 3, 6);
        pin.cubicTo(3, 3, 5.5, 1.5, 8, 1.5);
        pin.cubicTo(10.5, 1.5, 13, 3, 13, 6);
        pin.cubicTo(13, 8, 12, 10, 8, 15);
        p.drawPath(pin);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(6, 4, 4, 4));
        break;
    }
    case TGlyph::Percent:
        p.setBrush(Light(c));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        p.setPen(QPen(Dark(c), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(11.5, 4), QPointF(4.5, 12));
        p.drawEllipse(QRectF(3.5, 3.5, 3, 3));
        p.drawEllipse(QRectF(9.5, 9.5, 3, 3));
        break;
    case TGlyph::Key:
        p.setBrush(c);
        p.drawEllipse(QRectF(1.5, 4, 7, 7));
        p.setPen(QPen(Dark(c), 2.0, Qt::SolidLine, Qt::FlatCap));
        // The shaft begins at x 8, inside the ring that reaches to 8.5, so no gap shows between
        // them.
        p.drawLine(QPointF(8, 7.5), QPointF(14.5, 7.5));
        p.drawLine(QPointF(12.5, 7.5), QPointF(12.5, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(3.5, 6, 2.5, 2.5));
        break;
    case TGlyph::Target:
        p.setBrush(Qt::white);
        // Painted from the largest circle to the smallest, with diameters 13, 8 and 3, because
        // each covers the middle of the one before.
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(c);
        p.drawEllipse(QRectF(4, 4, 8, 8));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
        break;
    case TGlyph::Hash:
        p.setBrush(Light(c));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        p.setPen(QPen(Dark(c), 1.3));
        p.drawLine(QPointF(6, 3.5), QPointF(5, 12.5));
        p.drawLine(QPointF(11, 3.5), QPointF(10, 12.5));
        p.drawLine(QPointF(3.5, 6.5), QPointF(12.5, 6.5));
        p.drawLine(QPointF(3.5, 9.5), QPointF(12.5, 9.5));
        break;
    case TGlyph::Printer:
        p.setBrush(Qt::white);
        // Order gives the depth: the body hides the lower part of the feed sheet, and the printed
        // sheet then lies over the body.
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 10, 8, 4.5));
        break;
    }
}

// The marks of the blocks: invalid, inactive.
void DrawInvalidMark(QPainter& p) {
    p.setPen(QPen(Qt::white, 0.8));
    p.setBrush(QColor(0xd0, 0x20, 0x20));
    // The disc takes the lower right corner of the grid, from 9 to 16, and hides that part of the
    // glyph.
    p.drawEllipse(QRectF(9, 9, 7, 7));
    p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.5, 10.5), QPointF(12.5, 12.8));
    // The round cap turns this single point into the dot of the exclamation mark.
    p.drawPoint(QPointF(12.5, 14.4));
}

QImage GreyedOut(const QImage& image) {
    // The drawn icon has premultiplied colours; in plain ARGB32 the grey can be worked out without
    // regard to the alpha.
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb px = line[x];
            // One part of the pixel's grey to two parts of 200 flattens the contrast: black
            // becomes 133 and white 218. Opacity falls to three quarters, 255 to 191, and clear
            // pixels stay clear.
            const int g = (qGray(px) + 2 * 200) / 3;
            line[x] = qRgba(g, g, g, qAlpha(px) * 3 / 4);
        }
    }
    return grey;
}

// One image of a block on the 16-unit grid, in a cell of that size.
QImage DrawnIcon(int index, int block, int cell) {
    QImage image(cell, cell, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto& arts = Arts();
    const auto art = arts.find(index);
    const TIconArt drawn = art == arts.end() ? TIconArt{TGlyph::Page, kGrey} : art->second;
    // A cell of 34 gets scale 2 and one of 17 scale 1, while 13 gets 12 / 16 = 0.75. The offset
    // then centres the drawing with margins of 1, 0.5 and 0.5 pixels.
    const qreal scale = cell >= 32 ? 2.0 : cell < 16 ? (cell - 1) / 16.0 : 1.0;
    const qreal offset = (cell - 16 * scale) / 2;
    {
        // The inner scope ends this painter before the image is read and replaced below; an image
        // must not be replaced while it is being painted on.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(offset, offset);
        p.scale(scale, scale);
        DrawGlyph(p, drawn.Glyph, drawn.Color);
    }
    // Block 0 is plain, 1 invalid, 2 inactive and 3 both.
    if (block >= 2) image = GreyedOut(image);
    // The mark is added after the greying, so that it stays bright red in block 3 too. It needs a
    // fresh painter with the same transform, as the image may be a new one.
    if (block == 1 || block == 3) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(offset, offset);
        p.scale(scale, scale);
        DrawInvalidMark(p);
    }
    return image;
}

QImage DrawnStrip(int cell, int blocks) {
    QImage strip(cell * kIconsPerBlock * blocks, cell, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    // An image's place in the strip is block * kIconsPerBlock + i. Cut keeps this order, so the
    // same number is its index in the lists.
    for (int block = 0; block < blocks; ++block)
        for (int i = 0; i < kIconsPerBlock; ++i)
            p.drawImage((block * kIconsPerBlock + i) * cell, 0, DrawnIcon(i, block, cell));
    return strip;
}

// The strip cut into square images of its height's size; without an alpha
// channel the mask colour (the bottom-left pixel's unless given) is clear.
std::vector<QPixmap> Cut(const QImage& strip, int size, std::optional<QRgb> maskColor = std::nullopt) {
    std::vector<QPixmap> images;
    // A size of zero must stop here, since the cutting loop would never advance.
    if (strip.isNull() || size <= 0) return images;
    QImage masked = strip.convertToFormat(QImage::Format_ARGB32);
    // This asks the source strip, because the converted copy has an alpha channel in any case.
    // Colours are compared without their alpha byte, as converted pixels are opaque.
    if (!strip.hasAlphaChannel()) {
        const QRgb clear = (maskColor ? *maskColor : strip.pixel(0, strip.height() - 1)) & 0xFFFFFF;
        for (int y = 0; y < masked.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
            for (int x = 0; x < masked.width(); ++x)
                if ((line[x] & 0xFFFFFF) == clear) line[x] = 0;
        }
    }
    // A remainder narrower than size is dropped: a strip 40 wide cut by 17 gives images at 0 and
    // 17 only. A strip lower than size gives images of its own height instead of padded ones.
    for (int x = 0; x + size <= masked.width(); x += size)
        images.push_back(QPixmap::fromImage(masked.copy(x, 0, size, std::min(size, masked.height()))));
    return images;
}

}  // namespace

// The names and cell sizes match what LoadIcons asks for and cuts by, 17, 34 and 13, so a size has
// to change in both places. The tiny strip has the plain block only. An unknown name gives a null
// image, which Cut turns into an empty list.
QImage DrawnIconStrip(const std::string& name) {
    if (name == "ICONS_SMALL") return DrawnStrip(17, 4);
    if (name == "ICONS_LARGE") return DrawnStrip(34, 4);
    if (name == "TINYICONBMP") return DrawnStrip(13, 1);
    return QImage();
}

TdmIcons::TdmIcons(TStripSource source) : source_(std::move(source)) {
    // Registering comes before LoadIcons, which publishes the block size only for the registered
    // instance. A further instance loads its own images but does not become the program's.
    if (!programIcons) programIcons = this;
    LoadIcons();
}

TdmIcons::~TdmIcons() {
    // Other instances go without touching the shared state. When the registered one goes, none
    // that is still alive takes its place; the next one constructed does.
    if (programIcons != this) return;
    programIcons = nullptr;
    SetIconBlockSize(0);
}

void TdmIcons::LoadIcons() {
    treeView_.clear();
    large_.clear();
    // Without a source each strip is a null image, and the lists end up empty.
    const QImage small = source_ ? source_("ICONS_SMALL") : QImage();
    treeView_ = Cut(small, 17);
    if (programIcons == this) SetIconBlockSize(BlockSize());
    QImage large = source_ ? source_("ICONS_LARGE") : QImage();
    // A missing large strip has height 0 and so comes here as well. If the small strip is missing
    // too, the large one is cut as it is.
    if (large.height() != 34 && !small.isNull()) {
        // As many large images as small ones, stretched from the small strip.
        QImage stretched = small.convertToFormat(QImage::Format_ARGB32);
        if (!small.hasAlphaChannel()) {
            // The mask colour has to be clear before the smooth scaling, which would otherwise
            // blend it into the edges of the icons. Count() must not exceed the number of images
            // cut here, as they are indexed without a check.
            std::vector<QPixmap> cut = Cut(small, 17);
            stretched = QImage(Count() * 17, 17, QImage::Format_ARGB32);
            stretched.fill(Qt::transparent);
            QPainter p(&stretched);
            for (int i = 0; i < Count(); ++i) p.drawPixmap(i * 17, 0, cut[static_cast<size_t>(i)]);
        }
        // Doubles both sides exactly, 17 to 34, so the cell borders still fall on multiples of 34.
        large = stretched.scaled(Count() * 34, 34, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    large_ = Cut(large, 34);
    // Magenta is the mask here instead of the corner pixel; it matters only for a strip without an
    // alpha channel.
    tiny_ = Cut(source_ ? source_("TINYICONBMP") : QImage(), 13, qRgb(0xFF, 0x00, 0xFF));
}

// Builds a new QIcon from each pixmap on every call and keeps the order, so a position in the
// result is still the icon index.
std::vector<QIcon> TdmIcons::TreeIcons() const { return {treeView_.begin(), treeView_.end()}; }
std::vector<QIcon> TdmIcons::LargeIcons() const { return {large_.begin(), large_.end()}; }

// Gives nullptr while no instance is registered, so callers must test it.
TdmIcons* Icons() { return programIcons; }

QIcon IconByIndex(int index) {
    // The negative test has to come before the cast to size_t, which would turn -1 into a huge
    // index. Indexes run through all blocks, not just the first.
    if (!programIcons || index < 0 || index >= programIcons->Count()) return QIcon();
    return QIcon(programIcons->TreeImages()[static_cast<size_t>(index)]);
}

QPixmap LargeIconByIndex(int index) {
    // Checked against the large list itself, because a large strip of the right height may hold
    // another number of images than the small one.
    if (!programIcons || index < 0 || index >= static_cast<int>(programIcons->LargeImages().size())) return QPixmap();
    return programIcons->LargeImages()[static_cast<size_t>(index)];
}

}  // namespace kalmor
