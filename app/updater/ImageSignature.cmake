# Writes the image's signature text: 80 characters of its SHA-512 digest in
# hexadecimal. The updater carries it beside the image and does not read it.
file(SHA512 "${IMAGE}" digest)
string(SUBSTRING "${digest}" 0 80 signature)
file(WRITE "${OUT}" "${signature}")
