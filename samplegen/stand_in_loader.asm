; The sample drive's stand-in for SYSTEM\WIN.CNF: a DOS .COM program that
; says what it is and, run as WIN.COM, checks what follows it there: the
; stand-in logo routine, then a 4-bit run-length bitmap that ends where the
; file ends. It prints where each piece starts and the picture's width,
; height, bits per pixel and compression.
; It checks twice: first quietly, and when all is there, the logo routine
; shows the picture until a key or a few seconds have gone by and then
; puts the screen back into text mode; then the second time, saying what
; it finds. "WIN /D" shows the picture without waiting, and writes the
; screen to PLANES.DMP in the current folder first (see dump_screen).
; Exit code 0 when WIN.COM holds both pieces and a whole picture, else 1.
%include "stand_in_layout.inc"

        cpu 8086
        org 100h

; Offsets inside the picture: the file header, then the information header.
BMP_FILE_SIZE   equ 2
BMP_DATA_OFFSET equ 10
BMP_WIDTH       equ 18
BMP_HEIGHT      equ 22
BMP_BITS        equ 28
BMP_COMPRESSION equ 30
BMP_HEADERS     equ 54
RLE4            equ 2
PLANE_BYTES     equ 640 * 480 / 8
ATTRIBUTES      equ 15h             ; the attribute controller's registers
DAC_BYTES       equ 256 * 3
REGISTERS       equ ATTRIBUTES + DAC_BYTES

start:
        cld
        call read_switches
check:
        mov dx, banner
        call print
        call own_size
        jc .no_size
        mov [file_end], ax
        jmp check_logo_routine
.no_size:
        mov dx, msg_no_size
        jmp fail

; The stand-in logo routine right behind the loader: its signature, and its
; length, which must leave room for a picture's headers.
check_logo_routine:
        mov si, loader_end
        mov ax, [file_end]
        sub ax, si
        cmp ax, LOGO_HEADER_BYTES
        jb .missing
        mov di, logo_signature
        mov cx, LOGO_SIGNATURE_BYTES
        push si
        repe cmpsb
        pop si
        jne .missing
        mov ax, [si + LOGO_SIGNATURE_BYTES]
        cmp ax, LOGO_HEADER_BYTES
        jb .missing
        mov dx, msg_logo
        call print
        call print_number
        mov dx, msg_bytes_at
        call print
        mov ax, si
        sub ax, 100h
        call print_number
        call new_line
        add si, [si + LOGO_SIGNATURE_BYTES]
        jc .no_picture
        mov [picture], si
        jmp check_picture
.missing:
        mov dx, msg_no_logo
        jmp fail
.no_picture:
        mov dx, msg_no_picture
        jmp fail

; The picture's headers: "BM", a file size that is what is left of WIN.COM,
; sizes that fit in 16 bits.
check_picture:
        mov si, [picture]
        mov ax, [file_end]
        sub ax, si
        jb .no_picture
        cmp ax, BMP_HEADERS
        jb .no_picture
        cmp word [si], "BM"
        jne .no_picture
        mov [picture_bytes], ax
        mov dx, msg_picture
        call print
        mov ax, si
        sub ax, 100h
        call print_number
        mov di, picture_fields
        mov cx, PICTURE_FIELDS
.field:
        mov dx, [di]
        call print
        mov bx, [di + 2]
        mov ax, [si + bx]
        call print_number
        add di, 4
        loop .field
        mov dx, msg_comma
        call print
        mov ax, [picture_bytes]
        call print_number
        mov dx, msg_bytes
        call print
        call new_line
        mov dx, msg_too_large
        xor ax, ax
        or ax, [si + BMP_FILE_SIZE + 2]
        or ax, [si + BMP_WIDTH + 2]
        or ax, [si + BMP_HEIGHT + 2]
        or ax, [si + BMP_COMPRESSION + 2]
        or ax, [si + BMP_DATA_OFFSET + 2]
        jnz fail
        mov dx, msg_size_differs
        mov ax, [si + BMP_FILE_SIZE]
        cmp ax, [picture_bytes]
        jne fail
        mov dx, msg_not_rle4
        cmp word [si + BMP_BITS], 4
        jne fail
        cmp word [si + BMP_COMPRESSION], RLE4
        jne fail
        mov dx, msg_damaged
        mov ax, [si + BMP_DATA_OFFSET]
        cmp ax, BMP_HEADERS
        jb fail
        cmp ax, [picture_bytes]
        ja fail
        jmp walk_bitmap
.no_picture:
        mov dx, msg_no_picture
        jmp fail

; Follows the run-length codes from the first to the end-of-bitmap mark,
; which must come as the last two bytes of the file, after as many lines as
; the header gives, none of them wider than the picture.
; si: the next code, di: the end of the file, bx: the column, cx: lines done.
walk_bitmap:
        mov si, [picture]
        add si, [si + BMP_DATA_OFFSET]
        mov di, [file_end]
        xor bx, bx
        xor cx, cx
.next:
        mov ax, di
        sub ax, si
        cmp ax, 2
        jb .damaged
        lodsw
        test al, al
        jz .escape
        xor ah, ah
        add bx, ax
        jmp .next
.escape:
        cmp ah, 1
        jb .end_of_line
        je .end_of_bitmap
        cmp ah, 2
        je .delta
        mov al, ah              ; a literal run: that many pixels, two to a
        xor ah, ah              ; byte, padded to a whole word
        add bx, ax
        inc ax
        shr ax, 1
        inc ax
        and ax, 0FFFEh
        mov dx, di
        sub dx, si
        cmp dx, ax
        jb .damaged
        add si, ax
        jmp .next
.delta:
        mov ax, di
        sub ax, si
        cmp ax, 2
        jb .damaged
        lodsw
        mov dl, ah
        xor ah, ah
        add bx, ax
        xor dh, dh
        add cx, dx
        jmp .next
.end_of_line:
        call .line_fits
        inc cx
        xor bx, bx
        jmp .next
.end_of_bitmap:
        call .line_fits
        test bx, bx             ; a last line closed by the mark itself
        jz .counted
        inc cx
.counted:
        cmp si, di
        jne .damaged
        mov si, [picture]
        cmp cx, [si + BMP_HEIGHT]
        jne .damaged
        cmp byte [quiet], 0
        je .tell_whole
        call show_picture
        jmp tell
.tell_whole:
        mov dx, msg_whole
        call print
        mov ax, cx
        call print_number
        mov dx, msg_lines
        call print
        mov dx, msg_no_dump
        cmp byte [dump_failed], 0
        jne fail
        mov ax, 4C00h
        int 21h
.line_fits:
        push si
        mov si, [picture]
        cmp bx, [si + BMP_WIDTH]
        pop si
        ja .too_wide
        ret
.too_wide:
        pop ax                  ; the return address
.damaged:
        mov dx, msg_damaged
        jmp fail

; Prints the '$'-terminated text at dx and ends with exit code 1; in the
; quiet check, starts the one that tells instead.
fail:
        cmp byte [quiet], 0
        jne tell
        call print
        call new_line
        mov ax, 4C01h
        int 21h
tell:
        mov byte [quiet], 0
        jmp check

; Sets dump when the command line holds /D (or /d).
read_switches:
        mov si, 81h
        mov cl, [80h]
        xor ch, ch
.scan:
        jcxz .done
        lodsb
        dec cx
        cmp al, "/"
        jne .scan
        jcxz .done
        mov al, [si]
        or al, 20h
        cmp al, "d"
        jne .scan
        mov byte [dump], 1
        jmp .scan
.done:
        ret

; Has the logo routine behind the loader show the picture, when it holds
; code: a routine from before it did is text and is left alone.
show_picture:
        mov si, loader_end
        cmp word [si + LOGO_SIGNATURE_BYTES], LOGO_ENTRIES_END
        jb .done
        cmp byte [si + LOGO_SHOW], LOGO_ENTRY_OPCODE
        jne .done
        cmp byte [si + LOGO_CLOSE], LOGO_ENTRY_OPCODE
        jne .done
        mov si, [picture]
        call loader_end + LOGO_SHOW
        mov al, 1               ; wait for a key or a few seconds
        cmp byte [dump], 0
        je .close
        call dump_screen
        sbb al, al
        mov [dump_failed], al
        xor al, al
.close:
        call loader_end + LOGO_CLOSE
.done:
        ret

; Writes the screen to PLANES.DMP: the four planes of video memory, 38,400
; bytes each, plane 0 first, read through the graphics controller's read map
; select; then the attribute controller's registers 0 to 14h; then the 256
; DAC entries, red, green and blue each. Carry set when it could not.
dump_screen:
        mov ah, 3Ch
        xor cx, cx
        mov dx, dump_name
        int 21h
        jc .done
        mov bx, ax
        xor di, di
.plane:
        mov dx, 3CEh
        mov al, 4               ; read map select
        out dx, al
        inc dx
        mov ax, di
        out dx, al
        push ds
        mov ax, 0A000h
        mov ds, ax
        xor dx, dx
        mov cx, PLANE_BYTES
        call write_block
        pop ds
        jc .close
        inc di
        cmp di, 4
        jb .plane
        push bp
        mov bp, sp
        sub sp, REGISTERS
        mov di, sp
        xor cx, cx
.attribute:
        mov dx, 3DAh
        in al, dx               ; the address/data flip-flop to address
        mov dx, 3C0h
        mov al, cl
        out dx, al
        inc dx
        in al, dx
        stosb
        inc cx
        cmp cl, ATTRIBUTES
        jb .attribute
        mov dx, 3DAh
        in al, dx
        mov dx, 3C0h
        mov al, 20h             ; the screen shows again
        out dx, al
        mov dx, 3C7h
        xor al, al
        out dx, al
        mov dx, 3C9h
        mov cx, DAC_BYTES
.dac:
        in al, dx
        stosb
        loop .dac
        mov dx, sp
        mov cx, REGISTERS
        call write_block
        mov sp, bp
        pop bp
.close:
        pushf
        mov ah, 3Eh
        int 21h
        jc .not_closed
        popf
.done:
        ret
.not_closed:
        popf
        stc
        ret

; Writes cx bytes from ds:dx to the file bx; carry set when not all of them.
write_block:
        mov ah, 40h
        int 21h
        jc .done
        cmp ax, cx
        je .done
        stc
.done:
        ret

; The size of this program's own file in ax, carry set when it cannot be
; read or exceeds what fits in the segment. The file's path follows the
; environment strings and a word (DOS 3 and later).
own_size:
        push ds
        mov es, [2Ch]
        xor di, di
        xor al, al
        mov cx, 8000h
.string:
        cmp byte [es:di], 0
        je .strings_end
        repne scasb
        jmp .string
.strings_end:
        lea dx, [di + 3]
        push es
        pop ds
        mov ax, 3D00h           ; open for reading
        int 21h
        pop ds
        jc .done
        mov bx, ax
        mov ax, 4202h           ; seek to the end: dx:ax is the size
        xor cx, cx
        xor dx, dx
        int 21h
        pushf
        push ax
        push dx
        mov ah, 3Eh
        int 21h
        pop dx
        pop ax
        popf
        jc .done
        test dx, dx
        jnz .too_large
        cmp ax, 0F000h
        ja .too_large
        add ax, 100h
        clc
.done:
        push cs
        pop es
        ret
.too_large:
        stc
        jmp .done

; Prints the '$'-terminated text at dx.
print:
        cmp byte [quiet], 0
        jne .done
        push ax
        mov ah, 9
        int 21h
        pop ax
.done:
        ret

new_line:
        mov dx, crlf
        jmp print

; Prints ax as an unsigned decimal number.
print_number:
        cmp byte [quiet], 0
        jne .done
        push ax
        push bx
        push cx
        push dx
        mov bx, 10
        xor cx, cx
.divide:
        xor dx, dx
        div bx
        push dx
        inc cx
        test ax, ax
        jnz .divide
.digit:
        pop dx
        add dl, "0"
        mov ah, 2
        int 21h
        loop .digit
        pop dx
        pop cx
        pop bx
        pop ax
.done:
        ret

; The picture line after its offset: each text, then the header's word at
; the given offset.
picture_fields  dw msg_colon, BMP_WIDTH
                dw msg_by, BMP_HEIGHT
                dw msg_comma, BMP_BITS
                dw msg_bits, BMP_COMPRESSION
PICTURE_FIELDS  equ ($ - picture_fields) / 4

banner          db "Kavrin stand-in loader - not Windows", 13, 10, "$"
logo_signature  db LOGO_SIGNATURE
msg_logo        db "Logo routine: $"
msg_bytes_at    db " bytes at offset $"
msg_picture     db "Picture at offset $"
msg_colon       db ": $"
msg_by          db " x $"
msg_comma       db ", $"
msg_bits        db " bits per pixel, compression $"
msg_bytes       db " bytes$"
msg_whole       db "Picture is whole: $"
msg_lines       db " lines up to its end-of-bitmap mark", 13, 10, "$"
msg_no_size     db "Cannot read the size of my own file$"
msg_no_logo     db "No stand-in logo routine after the loader$"
msg_no_picture  db "No picture after the logo routine$"
msg_too_large   db "Picture header gives sizes beyond 64 KB$"
msg_size_differs db "Picture size in its header is not what follows the logo routine$"
msg_not_rle4    db "Picture is not a 4-bit run-length bitmap$"
msg_damaged     db "Picture is damaged or cut short$"
msg_no_dump     db "Cannot write the screen to PLANES.DMP$"
crlf            db 13, 10, "$"
dump_name       db "PLANES.DMP", 0

quiet           db 1
dump            db 0
dump_failed     db 0

file_end        dw 0
picture         dw 0
picture_bytes   dw 0
loader_end:
