#[allow(unused_qualifications)]
#[automatically_derived]
impl <T> ::faultline::__private21::Error for Wrapper<T> where T: Clone, Self: ::core::fmt::Debug + ::core::fmt::Display {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl <T> ::core::fmt::Display for Wrapper<T> where T: Clone, T: ::core::fmt::Debug + ::core::fmt::Display {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        use ::faultline::__private21::AsDisplay as _;
        #[allow(unused_variables, deprecated)]
        let Self(_0) = self;
        match (_0.as_display(), _0,) {
            (__display0, __field0,) => ::core::write!(__formatter, "{__display0} ({__field0:?})")
        }
    }
}

