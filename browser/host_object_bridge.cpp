#include "browser/host_object_bridge.h"

#include <string_view>

#include "browser/host_object.h"

namespace velumbra {

namespace {

// A JavaScript object literal of the method names and their parameter counts.
std::string MethodTableLiteral() {
  std::string table = "{";
  for (const auto& method : HostMethods()) {
    table += "\"" + std::string(method.name) + "\":" + std::to_string(method.parameter_count) + ",";
  }
  table += "}";
  return table;
}

constexpr std::string_view kPageScript = R"JS((() => {
  const objectName = "@NAME@";
  const methods = @METHODS@;
  const root = window.chrome = window.chrome || {};
  const webview = root.webview = root.webview || {};
  const hostObjects = webview.hostObjects = webview.hostObjects || {};
  hostObjects.sync = hostObjects.sync || {};
  if (hostObjects[objectName]) return;
  const pending = new Map();
  let nextId = 1;
  document.addEventListener("velumbra-host-reply", (event) => {
    let reply;
    try { reply = JSON.parse(event.detail); } catch (_) { return; }
    const waiter = pending.get(reply.id);
    if (!waiter) return;
    pending.delete(reply.id);
    if (reply.ok) waiter.resolve(undefined);
    else waiter.reject(new Error(reply.error));
  });
  const send = (method, args) => {
    const id = nextId++;
    const promise = new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
    document.dispatchEvent(new CustomEvent("velumbra-host-call",
        { detail: JSON.stringify({ id, method, args: args.map(String) }) }));
    return promise;
  };
  const asyncObject = {};
  const syncObject = {};
  for (const name of Object.keys(methods)) {
    asyncObject[name] = (...args) => send(name, args);
    // The methods return nothing, so a synchronous call hands the request on and returns.
    syncObject[name] = (...args) => { send(name, args).catch(() => {}); return undefined; };
  }
  hostObjects[objectName] = Object.freeze(asyncObject);
  hostObjects.sync[objectName] = Object.freeze(syncObject);
})();)JS";

constexpr std::string_view kRelayScript = R"JS((() => {
  const handler = window.webkit.messageHandlers["@HANDLER@"];
  const answer = (id, ok, error) => document.dispatchEvent(new CustomEvent(
      "velumbra-host-reply", { detail: JSON.stringify({ id, ok, error }) }));
  document.addEventListener("velumbra-host-call", (event) => {
    let call;
    try { call = JSON.parse(event.detail); } catch (_) { return; }
    if (typeof call !== "object" || call === null) return;
    const message = JSON.stringify({
      method: String(call.method),
      args: Array.isArray(call.args) ? call.args.map(String) : [],
      origin: window.location.origin,
      topLevel: window.top === window,
    });
    handler.postMessage(message).then(
        () => answer(call.id, true, ""),
        (error) => answer(call.id, false, String(error && error.message || error)));
  });
})();)JS";

std::string ReplaceAll(std::string text, std::string_view marker, const std::string& value) {
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
    text.replace(at, marker.size(), value);
    at += value.size();
  }
  return text;
}

}  // namespace

std::string HostObjectPageScript(const std::string& object_name) {
  return ReplaceAll(ReplaceAll(std::string(kPageScript), "@NAME@", object_name), "@METHODS@",
                    MethodTableLiteral());
}

std::string HostObjectRelayScript() {
  return ReplaceAll(std::string(kRelayScript), "@HANDLER@", kHostBridgeHandlerName);
}

}  // namespace velumbra
