"use strict";

// The shell publishes its interface on window.__ORREL__ before the page runs.
const bridge = window.__ORREL__ ? window.__ORREL__.core : null;

const itemsList = document.getElementById("items");
const log = document.getElementById("log");
const form = document.getElementById("add");
const nameInput = document.getElementById("name");

// Answers are text from outside the page: they go in as text, never as markup.
function record(ok, label, text) {
  const entry = document.createElement("li");
  entry.className = ok ? "ok" : "error";
  const title = document.createElement("strong");
  title.textContent = (ok ? "answer: " : "error: ") + label;
  const body = document.createElement("pre");
  body.textContent = text;
  entry.append(title, body);
  log.prepend(entry);
}

function errorText(error) {
  if (typeof error === "string") return error;
  if (error && typeof error.message === "string") return error.message;
  return String(error);
}

// Resolves with the answer text, or null after recording the error.
async function invoke(label, command, args) {
  if (!bridge) {
    record(false, label, "window.__ORREL__ is not defined");
    return null;
  }
  try {
    const text = await bridge.invoke(command, args);
    record(true, label, text);
    return text;
  } catch (error) {
    record(false, label, errorText(error));
    return null;
  }
}

function showItems(text) {
  let items;
  try {
    items = JSON.parse(text);
  } catch {
    return;
  }
  if (!Array.isArray(items)) return;
  itemsList.replaceChildren();
  for (const item of items) {
    const row = document.createElement("li");
    const id = document.createElement("span");
    id.className = "id";
    id.textContent = "#" + item.id;
    row.append(id, document.createTextNode(" " + item.name));
    itemsList.append(row);
  }
  if (items.length === 0) {
    const row = document.createElement("li");
    row.className = "empty";
    row.textContent = "No items yet.";
    itemsList.append(row);
  }
}

async function refresh() {
  const text = await invoke("fetch_api /items", "fetch_api", { endpoint: "/items" });
  if (text !== null) showItems(text);
}

form.addEventListener("submit", async (event) => {
  event.preventDefault();
  const name = nameInput.value.trim();
  if (!name) return;
  const body = JSON.stringify({ name });
  const text = await invoke("post_api /items", "post_api", { endpoint: "/items", body });
  if (text !== null) {
    nameInput.value = "";
    await refresh();
  }
});

document.getElementById("refresh").addEventListener("click", refresh);
document.getElementById("health").addEventListener("click", () =>
  invoke("fetch_api /health", "fetch_api", { endpoint: "/health" }));
document.getElementById("broken").addEventListener("click", () =>
  invoke("fetch_api with no endpoint", "fetch_api", {}));
document.getElementById("clear").addEventListener("click", () => log.replaceChildren());

document.getElementById("bridge-missing").hidden = bridge !== null;
refresh();
