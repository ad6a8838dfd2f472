const webAddress = /^https?:\/\//i;

/** Only http and https addresses are offered as links and handed to the browser. */
export const isWebAddress = (url: string | null | undefined): url is string => !!url && webAddress.test(url);
