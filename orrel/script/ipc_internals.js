// Installed first in the main frame only. The invocation key stays inside this
// closure: page code reaches the bridge through invoke(), never the key.
(function () {
  'use strict';
  if (window.__ORREL_IPC__) {
    return;
  }
  const key = __ORREL_INVOKE_KEY__;
  const channel = window.webkit.messageHandlers.orrel;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const fromCharCode = String.fromCharCode;
  let next_id = 1;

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

  function invoke(cmd, args) {
    let payload;
    try {
      payload = encode_payload(args);
    } catch (failure) {
      return Promise.reject(failure);
    }
    const callback_id = next_id++ >>> 0;
    const error_id = next_id++ >>> 0;
    return channel
      .postMessage([key, String(cmd), callback_id, error_id, payload[0], payload[1]])
      .then(undefined, function (failure) {
        throw decode_error(failure);
      });
  }

  Object.defineProperty(window, '__ORREL_IPC__', {
    value: Object.freeze({ invoke: invoke }),
  });
})();
