// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The "selvar" category's messages, every level of them, caught for a test to check.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <utility>

// While one lives, the category logs at every level and its messages are kept instead of
// shown; other categories' go on as before.
class SelvarMessages
{
public:
    SelvarMessages()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("selvar.debug=true\nselvar.info=true"));
        caught().clear();
        previous() = qInstallMessageHandler(&SelvarMessages::handle);
    }
    ~SelvarMessages()
    {
        qInstallMessageHandler(previous());
        QLoggingCategory::setFilterRules(QString());
    }
    SelvarMessages(const SelvarMessages &) = delete;
    SelvarMessages &operator=(const SelvarMessages &) = delete;

    // The messages since the last take(), each as "warning: text", "info: text" or
    // "debug: text".
    QStringList take() { return std::exchange(caught(), {}); }

private:
    static QStringList &caught()
    {
        static QStringList messages;
        return messages;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (qstrcmp(context.category, "selvar") != 0) {
            if (previous())
                previous()(type, context, text);
            return;
        }
        const char *level = type == QtDebugMsg ? "debug"
                : type == QtInfoMsg            ? "info"
                : type == QtWarningMsg         ? "warning"
                                               : "critical";
        caught().append(QLatin1String(level) + QLatin1String(": ") + text);
    }
};
