/*
 * Finds the picture for an object by trying sources in turn: the installed function, the icon
 * module, then the application style's standard icons. The installed function is shared state in
 * one function-local static, so setting it changes the answer of later calls for all callers.
 */
#include "gui/controls/EntryIcons.h"

#include <QApplication>
#include <QStyle>

#include "business/BusinessClasses.h"
#include "gui/platform/dmIcons.h"

namespace kalmor {

namespace {

TEntryIconSource& Source() {
    static TEntryIconSource source;
    return source;
}

}  // namespace

void SetEntryIconSource(TEntryIconSource source) { Source() = std::move(source); }

QPixmap EntryIcon(TKernObject* object, int size, TKernSubscriber* subscriber) {
    if (!object) return {};
    auto* entry = dynamic_cast<TEintrag*>(object);
    // Subscribing comes before any source is asked, so the subscriber is registered whichever
    // source answers. An object that is not a TEintrag is never watched.
    if (entry && subscriber) entry->IconIndexMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    if (entry && Source()) return Source()(entry->IconIndexMember()->GetAsInteger(), size);
    if (entry && Icons()) {
        const int index = entry->IconIndexMember()->GetAsInteger();
        QPixmap picture = size > 16 ? LargeIconByIndex(index) : IconByIndex(index).pixmap(size, size);
        // Aspect ratio is kept, so a picture that is not square comes out smaller than size in one
        // direction. A null picture falls through to the style icon.
        if (!picture.isNull()) return size > 16 ? picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation) : picture;
    }
    QStyle::StandardPixmap standard = QStyle::SP_FileIcon;
    if (dynamic_cast<TContainer*>(object)) standard = QStyle::SP_DirIcon;
    else if (dynamic_cast<TProjektbearbeiter*>(object)) standard = QStyle::SP_DirHomeIcon;
    return QApplication::style()->standardIcon(standard).pixmap(size, size);
}

}  // namespace kalmor
