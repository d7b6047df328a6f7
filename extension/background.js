// Watch with Quillmote: the highlighted text, the page's address and its title go to the native-messaging
// host quillmote-capture-host, which hands them to Quillmote's Retrieval Settings dialog.
"use strict";

const api = typeof browser !== "undefined" ? browser : chrome;
const HOST = "app.quillmote.capture";
const MENU_ID = "watch-with-quillmote";

api.runtime.onInstalled.addListener(() => {
  api.contextMenus.create({ id: MENU_ID, title: "Watch with Quillmote", contexts: ["selection"] });
});

function notify(message) {
  api.notifications.create({
    type: "basic",
    iconUrl: api.runtime.getURL("icon.png"),
    title: "Quillmote",
    message: message,
  });
}

async function send(text, tab) {
  if (!text || !text.trim()) {
    notify("Highlight some text on the page first.");
    return;
  }
  const message = { text: text, url: tab.url, title: tab.title || "" };
  try {
    const reply = await api.runtime.sendNativeMessage(HOST, message);
    if (!reply || reply.ok !== true)
      notify((reply && reply.error) || "Quillmote did not take the text.");
  } catch (error) {
    notify("Quillmote's capture helper is not installed: run quillmote-tool install-capture-host. (" +
           (error && error.message ? error.message : error) + ")");
  }
}

api.contextMenus.onClicked.addListener((info, tab) => {
  if (info.menuItemId === MENU_ID && tab)
    send(info.selectionText, tab);
});

// The shortcut has no selection of its own: it is read from the page, which activeTab allows on this tab.
api.commands.onCommand.addListener(async (command, tab) => {
  if (command !== "watch-selection")
    return;
  if (!tab)
    [tab] = await api.tabs.query({ active: true, currentWindow: true });
  if (!tab)
    return;
  try {
    const [result] = await api.scripting.executeScript({
      target: { tabId: tab.id },
      func: () => String(window.getSelection()),
    });
    send(result && result.result, tab);
  } catch (error) {
    notify("This page does not let extensions read its selection. (" +
           (error && error.message ? error.message : error) + ")");
  }
});
