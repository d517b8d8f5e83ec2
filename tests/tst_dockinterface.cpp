// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The docks call a plugin's functions, and a plugin the dock's proxy, by their places in the
// virtual table alone. The plugin, the stand-in dock and the other tests all compile against
// dock/*.h, so they agree with each other whatever order it declares; this test holds that
// order to the one the docks' own headers declare, slot by slot, for the Qt 5 and the Qt 6
// build alike.
//
// The headers read: dde-dock 5.5.81 (interfaces/), dde-dock 6.0.37 (the PluginsItemInterface_V20
// it serves plugins of the identifier "com.deepin.dock.PluginsItemInterface" through, and
// interfaces/pluginproxyinterface.h) and dde-tray-loader 2.0.38 (interfaces/), which the
// newest shell loads plugins with. All three agree on every slot below. Where they differ:
// - 6.0.37's own PluginsItemInterface, of identifier "…PluginsItemInterface_2_0_0", goes on
//   with status, description, icon, flags and eventHandler (25 to 29); a plugin of the older
//   identifier never meets it.
// - The proxies go on after readValue (getValue there): removeValue (8) in all three, and
//   updateDockInfo (9) in 6.0.37. The plugin calls neither, so ours stops at 7; a call to
//   a function past the end of the dock's table would jump anywhere.
// - type() (23, api 1.2.1) and pluginSizePolicy() (24, api 1.2.3) are declared by every dock
//   here and called on 1.1.1 plugins too. 2.0.38 marks type() deprecated; its slot stays.
// - Return types declared const ("const QString pluginName() const") and arguments
//   declared const do not change how a function is called.

#include "pluginproxyinterface.h"
#include "pluginsiteminterface.h"

#include <QTest>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// The virtual-table slot a pointer to a virtual member function names, as the Itanium C++ ABI
// (GCC and Clang on Linux) represents it: an offset into the table and an adjustment of
// `this`; -1 for a function that is not virtual.
template<typename Member> int vtableSlot(Member member)
{
    struct Representation
    {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Member) == sizeof(Representation), "not the Itanium C++ ABI");
    Representation raw;
    std::memcpy(&raw, &member, sizeof raw);
#if defined(__arm__) || defined(__aarch64__)
    // ARM's variant marks a virtual function in the adjustment's lowest bit.
    if ((raw.adjustment & 1) == 0)
        return -1;
    return static_cast<int>(raw.pointer / sizeof(void *));
#else
    // Elsewhere the offset, plus one, is the pointer.
    if ((raw.pointer & 1) == 0)
        return -1;
    return static_cast<int>((raw.pointer - 1) / sizeof(void *));
#endif
}

} // namespace

// A row named after the function: the slot our header gives it, the one the docks' do.
#define SLOT_ROW(Class, function, slot) \
    QTest::newRow(#function) << vtableSlot(&Class::function) << (slot)

class TestDockInterface : public QObject
{
    Q_OBJECT

private slots:
    void itemInterface_data();
    void itemInterface() { compareSlots(); }
    // PluginsItemInterfaceV2, the tray loader's (pluginsiteminterface_v2.h in 2.0.38), derives
    // from PluginsItemInterface and goes on from its last slot: flags 25, icon 26,
    // addPlugin 27, setMessageCallback 28, message 29. Its rows go in an
    // itemInterfaceV2_data() beside the one above, where the Qt 6 build declares it.
    void proxyInterface_data();
    void proxyInterface() { compareSlots(); }
    void destructors();
    void enumerations();

private:
    static void compareSlots();
};

void TestDockInterface::compareSlots()
{
    QFETCH(int, ours);
    QFETCH(int, docks);
    QCOMPARE(ours, docks);
}

void TestDockInterface::itemInterface_data()
{
    QTest::addColumn<int>("ours");
    QTest::addColumn<int>("docks");
    // 0 and 1: the virtual destructor (see destructors()).
    SLOT_ROW(PluginsItemInterface, pluginName, 2);
    SLOT_ROW(PluginsItemInterface, pluginDisplayName, 3);
    SLOT_ROW(PluginsItemInterface, init, 4);
    SLOT_ROW(PluginsItemInterface, itemWidget, 5);
    SLOT_ROW(PluginsItemInterface, itemTipsWidget, 6);
    SLOT_ROW(PluginsItemInterface, itemPopupApplet, 7);
    SLOT_ROW(PluginsItemInterface, itemCommand, 8);
    SLOT_ROW(PluginsItemInterface, itemContextMenu, 9);
    SLOT_ROW(PluginsItemInterface, invokedMenuItem, 10);
    SLOT_ROW(PluginsItemInterface, itemSortKey, 11);
    SLOT_ROW(PluginsItemInterface, setSortKey, 12);
    SLOT_ROW(PluginsItemInterface, itemAllowContainer, 13);
    SLOT_ROW(PluginsItemInterface, itemIsInContainer, 14);
    SLOT_ROW(PluginsItemInterface, setItemIsInContainer, 15);
    SLOT_ROW(PluginsItemInterface, pluginIsAllowDisable, 16);
    SLOT_ROW(PluginsItemInterface, pluginIsDisable, 17);
    SLOT_ROW(PluginsItemInterface, pluginStateSwitched, 18);
    SLOT_ROW(PluginsItemInterface, displayModeChanged, 19);
    SLOT_ROW(PluginsItemInterface, positionChanged, 20);
    SLOT_ROW(PluginsItemInterface, refreshIcon, 21);
    SLOT_ROW(PluginsItemInterface, pluginSettingsChanged, 22);
    SLOT_ROW(PluginsItemInterface, type, 23);
    SLOT_ROW(PluginsItemInterface, pluginSizePolicy, 24);
}

void TestDockInterface::proxyInterface_data()
{
    QTest::addColumn<int>("ours");
    QTest::addColumn<int>("docks");
    // The docks' names: itemAdded, itemUpdate, itemRemoved, requestWindowAutoHide,
    // requestRefreshWindowVisible, requestSetAppletVisible, saveValue, getValue.
    SLOT_ROW(PluginProxyInterface, announceItem, 0);
    SLOT_ROW(PluginProxyInterface, refreshItem, 1);
    SLOT_ROW(PluginProxyInterface, withdrawItem, 2);
    SLOT_ROW(PluginProxyInterface, holdDock, 3);
    SLOT_ROW(PluginProxyInterface, refreshDockVisibility, 4);
    SLOT_ROW(PluginProxyInterface, setAppletVisible, 5);
    SLOT_ROW(PluginProxyInterface, storeValue, 6);
    SLOT_ROW(PluginProxyInterface, readValue, 7);
}

// The item interface's destructor is virtual and takes the first two slots (the complete
// and the deleting destructor), which pluginName() at 2 confirms; the proxy has none, so
// nothing comes before announceItem() at 0.
void TestDockInterface::destructors()
{
    QVERIFY(std::has_virtual_destructor<PluginsItemInterface>::value);
    QVERIFY(!std::has_virtual_destructor<PluginProxyInterface>::value);
    QCOMPARE(vtableSlot(&PluginsItemInterface::pluginName), 2);
    QCOMPARE(vtableSlot(&PluginProxyInterface::announceItem), 0);
}

// Values that cross between dock and plugin as plain numbers.
void TestDockInterface::enumerations()
{
    QCOMPARE(int(PluginsItemInterface::Normal), 0);
    QCOMPARE(int(PluginsItemInterface::Fixed), 1);
    QCOMPARE(int(PluginsItemInterface::System), 1);
    QCOMPARE(int(PluginsItemInterface::Custom), 2);
    QCOMPARE(int(Dock::Compact), 0); // the docks' Fashion
    QCOMPARE(int(Dock::Full), 1); // Efficient
    QCOMPARE(int(Dock::Top), 0);
    QCOMPARE(int(Dock::Right), 1);
    QCOMPARE(int(Dock::Bottom), 2);
    QCOMPARE(int(Dock::Left), 3);
}

QTEST_GUILESS_MAIN(TestDockInterface)
#include "tst_dockinterface.moc"
