// Reports itself to Vesko through the native-messaging host and logs every reply, which the end-to-end
// test reads from the browser's log. Once a reply carries the policy, the next "sync" says it is applied.
const port = chrome.runtime.connectNative("com.vesko.native_host");
const extensionVersion = chrome.runtime.getManifest().version;
let appliedPolicyVersion;

port.onMessage.addListener((reply) => {
  console.log("vesko-test reply " + JSON.stringify(reply));
  if (reply.policy && appliedPolicyVersion === undefined) {
    appliedPolicyVersion = reply.policy.policyVersion;
    port.postMessage({ type: "sync", extensionVersion, appliedPolicyVersion });
  }
});
port.onDisconnect.addListener(() => {
  console.log("vesko-test disconnected: " + (chrome.runtime.lastError?.message ?? "closed"));
});

port.postMessage({ type: "sync", extensionVersion });
port.postMessage({ type: "events", events: [{ kind: "blocked", count: 1 }] });
