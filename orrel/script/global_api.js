// The page's view of the shell: window.__ORREL__.core.invoke(cmd, args).
(function () {
  'use strict';
  // Child frames get no bridge (WebView2 runs start-up scripts in every frame).
  if (window.top !== window) {
    return;
  }
  if (window.__ORREL__) {
    return;
  }
  const ipc = window.__ORREL_IPC__;

  function invoke(cmd, args) {
    if (!ipc) {
      return Promise.reject(new Error('the shell bridge is not available in this frame'));
    }
    return ipc.invoke(cmd, args);
  }

  Object.defineProperty(window, '__ORREL__', {
    value: Object.freeze({ core: Object.freeze({ invoke: invoke }) }),
    enumerable: true,
  });
})();
