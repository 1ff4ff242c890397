// Installed first in the main frame only. The invocation key stays inside this
// closure: page code reaches the bridge through invoke(), never the key.
(function () {
  'use strict';
  // WebView2 runs start-up scripts in every frame; child frames get nothing,
  // not even the key in a variable.
  if (window.top !== window) {
    return;
  }
  if (window.__ORREL_IPC__) {
    return;
  }
  const key = __ORREL_INVOKE_KEY__;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const fromCharCode = String.fromCharCode;
  const is_array = Array.isArray;
  const set_prototype = Object.setPrototypeOf;
  const create = Object.create;
  const PromiseType = Promise;

  const PAYLOAD_JSON = 0;
  const PAYLOAD_BYTES = 1;

  // Structured clone drops typed arrays on the way to the shell, so bytes
  // travel as a string of code points 0..255.
  function bytes_to_text(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return text;
  }

  function encode_payload(args) {
    if (args instanceof ArrayBuffer) {
      return [PAYLOAD_BYTES, bytes_to_text(new Uint8Array(args))];
    }
    if (ArrayBuffer.isView(args)) {
      const view = new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      return [PAYLOAD_BYTES, bytes_to_text(view)];
    }
    return [PAYLOAD_JSON, stringify(args === undefined ? {} : args)];
  }

  // A rejection comes back as an Error whose message is the error value's
  // JSON text; anything else is a fault of the channel itself.
  function decode_error(error) {
    if (error && typeof error.message === 'string') {
      try {
        return parse(error.message);
      } catch (_) {
        return error;
      }
    }
    return error;
  }

  // WebKitGTK: postMessage's promise settles with the answer.
  function webkit_transport(channel) {
    let next_id = 1;
    return function (cmd, payload) {
      const callback_id = next_id++ >>> 0;
      const error_id = next_id++ >>> 0;
      return channel
        .postMessage([key, String(cmd), callback_id, error_id, payload[0], payload[1]])
        .then(undefined, function (failure) {
          throw decode_error(failure);
        });
    };
  }

  // A random start, so answers meant for an earlier document's calls are
  // unlikely to match this one's.
  function random_id() {
    const crypto = window.crypto;
    if (crypto && typeof crypto.getRandomValues === 'function') {
      return crypto.getRandomValues(new Uint32Array(1))[0];
    }
    return Math.floor(Math.random() * 0x100000000);
  }

  // WebView2: posting has no reply; the host answers [id, value] as a
  // message event, id being the call's callback or error id.
  function webview_transport(webview) {
    const post = webview.postMessage.bind(webview);
    // No prototype, so nothing page code puts on Object.prototype is looked up.
    const pending = create(null);
    let next_id = random_id();

    webview.addEventListener('message', function (event) {
      const answer = event.data;
      if (!is_array(answer) || answer.length !== 2 || typeof answer[0] !== 'number') {
        return;
      }
      const call = pending[answer[0]];
      if (call === undefined) {
        return;
      }
      delete pending[call.callback_id];
      delete pending[call.error_id];
      if (answer[0] === call.callback_id) {
        call.resolve(answer[1]);
      } else {
        call.reject(answer[1]);
      }
    });

    return function (cmd, payload) {
      const callback_id = next_id++ >>> 0;
      const error_id = next_id++ >>> 0;
      const message = [key, String(cmd), callback_id, error_id, payload[0], payload[1]];
      // The host may serialise the message as JSON in this realm: without a
      // prototype, no toJSON page code defines gets to see the key.
      set_prototype(message, null);
      return new PromiseType(function (resolve, reject) {
        const call = { callback_id: callback_id, error_id: error_id, resolve: resolve, reject: reject };
        pending[callback_id] = call;
        pending[error_id] = call;
        try {
          post(message);
        } catch (failure) {
          delete pending[callback_id];
          delete pending[error_id];
          reject(failure);
        }
      });
    };
  }

  const send =
    window.chrome && window.chrome.webview
      ? webview_transport(window.chrome.webview)
      : webkit_transport(window.webkit.messageHandlers.orrel);

  function invoke(cmd, args) {
    let payload;
    try {
      payload = encode_payload(args);
    } catch (failure) {
      return Promise.reject(failure);
    }
    return send(cmd, payload);
  }

  Object.defineProperty(window, '__ORREL_IPC__', {
    value: Object.freeze({ invoke: invoke }),
  });
})();
