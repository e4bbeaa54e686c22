#pragma once
// The icon module of the desktop: the program's three image lists, tiny
// (13 x 13), tree (17 x 17) and large (34 x 34), cut from icon strips by
// name ("ICONS_SMALL", "ICONS_LARGE", "TINYICONBMP"). The program's own
// strips are drawn by DrawnIconStrip in one style (a glyph on a 16 or 32
// pixel grid, centred in its cell); a strip is made of four blocks of equal
// size: normal, invalid (a red mark), inactive (greyed), inactive and
// invalid. Loading tells the business classes the block size (the tree
// list's count divided by 4, business/common/IconModule.h); a missing large
// strip, or one not 34 high, is the small strip stretched to 34 x 34 per
// image, so that both lists always have as many images. A strip without an
// alpha channel is masked by its bottom-left pixel's colour (the tiny strip
// by magenta).
//
// One module at a time is the program's (Icons(); the first one made, until
// it goes); IconByIndex and LargeIconByIndex look an image up by index for
// trees, lists, the folder chooser and the property dialogs (an empty icon
// for an index out of range or without a module). Main thread only.
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <functional>
#include <string>
#include <vector>

namespace kalmor {

// Icons per block of the program's strips.
inline constexpr int kIconsPerBlock = 104;

// The program's strip of that name; a null image for another name.
QImage DrawnIconStrip(const std::string& name);

class TdmIcons {
public:
    using TStripSource = std::function<QImage(const std::string& name)>;
    // DataModuleCreate: LoadIcons from the source.
    explicit TdmIcons(TStripSource source = DrawnIconStrip);
    // Sets the block size back to 0 when it was the program's module.
    ~TdmIcons();
    TdmIcons(const TdmIcons&) = delete;
    TdmIcons& operator=(const TdmIcons&) = delete;

    void LoadIcons();

    int Count() const { return static_cast<int>(treeView_.size()); }
    int BlockSize() const { return Count() / 4; }
    // imlTreeView, imlLarge, imlTiny.
    const std::vector<QPixmap>& TreeImages() const { return treeView_; }
    const std::vector<QPixmap>& LargeImages() const { return large_; }
    const std::vector<QPixmap>& TinyImages() const { return tiny_; }
    // The tree images as icons (for the tree widget and the lists).
    std::vector<QIcon> TreeIcons() const;
    std::vector<QIcon> LargeIcons() const;

private:
    TStripSource source_;
    std::vector<QPixmap> treeView_;
    std::vector<QPixmap> large_;
    std::vector<QPixmap> tiny_;
};

// The program's module; nullptr without one.
TdmIcons* Icons();
QIcon IconByIndex(int index);
QPixmap LargeIconByIndex(int index);

}  // namespace kalmor
